// The undoable removal of a key cell from its sub-column: apply takes the key
// out (the record then owns it and its view), revert puts it back at its frame with the
// previous key's timing curve as it was before the removal.
#pragma once
#include <memory>

#include "Change.h"

class Fairing;
class KeyCell;
class KeyCellView;
class SubColumn;

class RemoveKeyCellUndo : public Change {
public:
    // Made clear: the creator's first toggle removes the key.
    explicit RemoveKeyCellUndo(KeyCell* key);
    ~RemoveKeyCellUndo() override;
    void apply() override;
    void revert() override;

private:
    KeyCell* key_;
    SubColumn* subcolumn_;
    int frame_;
    std::unique_ptr<Fairing> previous_curve_;  // of the key before it, when it has one
    KeyCellView* view_ = nullptr;  // the key's view while the key is out, owned then
    bool owns_ = false;
};
