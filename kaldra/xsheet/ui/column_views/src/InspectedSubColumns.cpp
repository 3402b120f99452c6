/*
 * Narrows a list of tracks or keys to those whose view names the given inspector as its own. The
 * order is kept, and null items or items without a view are dropped.
 */
#include "InspectedSubColumns.h"

#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "SubColumnView.h"

std::vector<SubColumn*> subcolumns_of(const SubColumnInspector* inspector, const std::vector<SubColumn*>& items) {
    std::vector<SubColumn*> out;
    for (SubColumn* s : items) {
        SubColumnView* view = s != nullptr ? SubColumnView::view_of(s) : nullptr;
        if (view != nullptr && view->inq_column_ui() == inspector) out.push_back(s);
    }
    return out;
}

std::vector<KeyCell*> key_cells_of(const KeyCellInspector* inspector, const std::vector<KeyCell*>& items) {
    std::vector<KeyCell*> out;
    for (KeyCell* k : items) {
        SubColumnView* owner = k != nullptr ? SubColumnView::view_of(k->subcolumn()) : nullptr;
        KeyCellView* view = owner != nullptr ? owner->find_cell_view(k->frame()) : nullptr;
        // The view was looked up by frame, so check that it belongs to this very key.
        if (view != nullptr && view->cell() == k && view->inspector() == inspector) out.push_back(k);
    }
    return out;
}
