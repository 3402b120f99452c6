// The undoable addition of a sub-column or column to a column, views
// included: revert puts it in at the end (its view joins the column's view),
// apply takes it out again. A record that holds the sub-column out of the
// sheet owns it and deletes it with its view.
#pragma once
#include "Change.h"

class Column;
class SubColumn;

class AddSubColumnUndo : public Change {
public:
    // Made done, so that the creator's first toggle puts the sub-column in.
    AddSubColumnUndo(SubColumn* subcolumn, Column* column, bool owns = true);
    ~AddSubColumnUndo() override;
    void apply() override;
    void revert() override;
    SubColumn* subcolumn() const { return subcolumn_; }

private:
    SubColumn* subcolumn_;
    Column* column_;
    bool owns_;
};
