// The undoable removal of a key cell from its sub-column: apply takes the key
// out (the record then owns it and its view), revert puts it back at its frame with the
// previous key's timing curve as it was before the removal. The same record
// files a key just added, left unapplied: undo removes it and gives the
// previous key its curve from before the addition, redo puts both back.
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
    // For a key just put in; the previous key's curve as it was before (null for none).
    RemoveKeyCellUndo(KeyCell* added, std::unique_ptr<Fairing> previous_before);
    ~RemoveKeyCellUndo() override;
    void apply() override;
    void revert() override;

private:
    KeyCell* key_;
    SubColumn* subcolumn_;
    int frame_;
    std::unique_ptr<Fairing> previous_curve_;  // of the key before it, when it has one
    std::unique_ptr<Fairing> previous_after_;  // that curve with the added key in
    KeyCellView* view_ = nullptr;  // the key's view while the key is out, owned then
    bool owns_ = false;
};
