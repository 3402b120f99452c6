// The undoable insertion of a column into an exposure sheet: revert puts the
// column in (where it was), apply takes it out again.
#pragma once
#include "Change.h"

class Column;
class XSheet;

// Made with done set, its first toggle puts the column in; made clear, the
// column is already in and the first toggle takes it out. A column out of the
// sheet belongs to the change and is deleted with it.
class ColumnInsertChange : public Change {
public:
    ColumnInsertChange(Column* column, XSheet* sheet, bool done);
    ~ColumnInsertChange() override;
    void apply() override;
    void revert() override;
    Column* column() const { return column_; }

private:
    Column* column_;
    XSheet* sheet_;
    Column* after_ = nullptr;  // the column it followed when it was taken out
    bool was_first_ = false;
    bool owns_column_;
};
