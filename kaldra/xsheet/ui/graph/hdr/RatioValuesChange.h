// The undoable edit of a key's ratio link: apply puts the after copy in
// place, revert the before copy, and either recomputes the key. Made undone, so
// that its creator's first toggle applies it.
#pragma once
#include <memory>

#include "Change.h"

class RatioKeyCellData;

class RatioValuesChange : public Change {
public:
    // The copies are taken over; the link is not owned.
    RatioValuesChange(std::unique_ptr<RatioKeyCellData> before, std::unique_ptr<RatioKeyCellData> after,
                      RatioKeyCellData* data);
    ~RatioValuesChange() override;
    void apply() override;
    void revert() override;

private:
    void put(const RatioKeyCellData& state);
    std::unique_ptr<RatioKeyCellData> before_, after_;
    RatioKeyCellData* data_;
};
