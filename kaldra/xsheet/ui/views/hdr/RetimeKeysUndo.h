// The undoable retiming of a sub-column's keys: the keys at the frames
// before move to the frames after, and back.
#pragma once
#include <vector>

#include "Change.h"

class SubColumnView;

class RetimeKeysUndo : public Change {
public:
    // Made done; the creator's first toggle moves the keys.
    RetimeKeysUndo(SubColumnView* view, std::vector<int> before, std::vector<int> after)
        : Change(true), view_(view), before_(std::move(before)), after_(std::move(after)) {}
    void apply() override { move(after_, before_); }
    void revert() override { move(before_, after_); }

private:
    void move(const std::vector<int>& from, const std::vector<int>& to);
    SubColumnView* view_;
    std::vector<int> before_, after_;
};
