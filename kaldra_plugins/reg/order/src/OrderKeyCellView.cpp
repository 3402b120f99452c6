/*
 * Draws the key's ordering as a grid of filled boxes scaled to the cell, then the standard
 * contents over it.
 */
#include "OrderKeyCellView.h"

#include "OrderColumn.h"
#include "OrderInspector.h"

KeyCellInspector* OrderKeyCellView::inspector() const { return &OrderInspector::instance(); }

void OrderKeyCellView::draw_contents(const CellRect& r, CellPainter& painter) {
    auto* key = dynamic_cast<OrderKeyCell*>(cell());
    OrderCellData* data = key != nullptr ? key->order_data() : nullptr;
    if (shown() && data != nullptr) {
        const QOROrdering& o = data->ordering();
        const int n = o.count();
        // An empty ordering has no boxes (and no width to divide).
        if (n > 0) {
            // For a cell 40 wide with four entries this gives (40 - 3) / 4 = 9 per column, of
            // which 8 are filled.
            const int w = (r.x1 - r.x0 - 3) / n;
            const int h = (r.y1 - r.y0 - 1) / n;
            const int state = key->subcolumn() != nullptr ? key->subcolumn()->cell_state_at(key->frame()) : kStateKey;
            const QORColour colour = colour_for(state, selected());
            for (int p = 0; p < n; ++p) {
                const int k = o.at(p);
                // With three entries, position 0 is offset by two rows and so lands at the bottom.
                painter.fill_rect(r.x0 + k * w + 1, r.y0 + (n - 1 - p) * h + 1, w - 1, h - 1, colour);
            }
        }
    }
    draw_standard_contents(r, painter);
}
