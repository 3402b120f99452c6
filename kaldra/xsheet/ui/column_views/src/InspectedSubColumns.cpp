#include "InspectedSubColumns.h"

#include <algorithm>

#include "Column.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "SubColumnView.h"

namespace {

std::vector<SubColumn*>& entries_slot() {
    static std::vector<SubColumn*> entries;
    return entries;
}

}  // namespace

void set_inspected_subcolumns(const std::vector<SubColumn*>& entries) { entries_slot() = entries; }

std::vector<SubColumn*> inspected_subcolumns() {
    std::vector<SubColumn*> out;
    for (SubColumn* entry : entries_slot()) {
        auto* column = dynamic_cast<Column*>(entry);
        for (SubColumn* s : column != nullptr ? column->all_sub_columns() : std::vector<SubColumn*>{entry})
            if (s != nullptr && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

std::vector<SubColumn*> inspected_subcolumns_of(XSNodeColumnUI* inspector) {
    std::vector<SubColumn*> out;
    for (SubColumn* s : inspected_subcolumns()) {
        SubColumnView* view = SubColumnView::view_of(s);
        if (view != nullptr && view->inq_column_ui() == inspector) out.push_back(s);
    }
    return out;
}

std::vector<KeyCell*> inspected_key_cells_of(const KeyCellInspector* inspector) {
    std::vector<KeyCell*> out;
    for (KeyCell* k : inspected_key_cells()) {
        SubColumnView* owner = k != nullptr ? SubColumnView::view_of(k->subcolumn()) : nullptr;
        KeyCellView* view = owner != nullptr ? owner->find_cell_view(k->frame()) : nullptr;
        if (view != nullptr && view->cell() == k && view->inspector() == inspector) out.push_back(k);
    }
    return out;
}
