// The undoable insertion of key cells into a sub-column (a paste): the
// first lands at the stored frame, the others keep their distances to it.
#pragma once
#include <vector>

#include "Change.h"

class KeyCell;
class SubColumnView;

class InsertKeysUndo : public Change {
public:
    // Made done; the creator's first toggle inserts the cells, which the
    // record owns while they are out of the sheet. A cell whose frame
    // already starts a key stays out.
    InsertKeysUndo(SubColumnView* view, std::vector<KeyCell*> cells, int first_frame);
    ~InsertKeysUndo() override;
    void apply() override;
    void revert() override;

private:
    void refresh_before_first();
    SubColumnView* view_;
    std::vector<KeyCell*> cells_;
    std::vector<int> offsets_;
    std::vector<bool> in_;
    int first_frame_;
};
