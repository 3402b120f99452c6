// The exposure-sheet view of an order key cell: the ordering drawn as a small
// matrix, one box per position (row, position 0 at the bottom) in the column
// of its input. Not edited as text; its inspector is the OrderInspector.
#pragma once
#include "KeyCellView.h"

class OrderKeyCellView : public KeyCellView {
public:
    using KeyCellView::KeyCellView;
    bool begins_text_edit() const override { return false; }
    int preferred_width() const override { return 40; }
    KeyCellInspector* inspector() const override;

protected:
    void draw_contents(const CellRect& r, CellPainter& painter) override;
};
