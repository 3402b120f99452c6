// The undoable presence of a column node's column in the exposure sheet and
// of its view in the sheet's window, recorded beside the node's own insertion
// or removal in the same undo step.
#pragma once
#include "Change.h"

class Column;
class ColumnView;
class XSheet;

// revert puts the column back where it was (last when that place is gone)
// and gives it a view; apply takes the view and the column out. The node
// owns its column while it is out of the sheet, so the change never deletes
// it. The node's own insertion change may already have moved the column in
// or out of the sheet; each direction does only what is left to do.
class ColumnNodeSheetChange : public Change {
public:
    // Made done, the first toggle puts the column in; made clear, takes it out.
    ColumnNodeSheetChange(Column* column, XSheet* sheet, bool done);
    void apply() override;
    void revert() override;

private:
    // The sheet's view in a window; null when no window shows the sheet.
    ColumnView* sheet_view() const;
    // Notes the column before this one, from the sheet or else from the views.
    void remember_place();

    Column* column_;
    XSheet* sheet_;
    Column* after_ = nullptr;
    bool first_ = false;
};
