// The label editor every sheet canvas owns: the platform edit box, attached
// to the cell view being edited and set in that view's label font.
#pragma once
#include "CellTextEditor_WIN32.h"

class BaseCellView;

class XSheetCellTextEditor : public CellTextEditor_WIN32 {
public:
    using CellTextEditor_WIN32::CellTextEditor_WIN32;
    // With a cell that has a view, the box takes the view's label font (a
    // name cell's is the header font).
    void attach(SubColumnView* owner, BaseCell* cell) override;
    // The view of the cell being edited, or null.
    BaseCellView* view() const;
};
