/*
 * Mirrors the one inspected order key as a list of names with a selected row and button states,
 * and passes moves on to the key's data. The list has to be rebuilt before the selection and the
 * buttons are worked out, as both are checked against its size.
 */
#include "OrderInspector.h"

#include "OrderColumn.h"

namespace {
OrderInspector*& slot() {
    static OrderInspector* one = nullptr;
    return one;
}
}  // namespace

OrderInspector& OrderInspector::instance() {
    if (slot() == nullptr) slot() = new OrderInspector;  // kept for the process
    return *slot();
}

void OrderInspector::reset_instance() {
    delete slot();
    slot() = nullptr;
}

OrderKeyCell* OrderInspector::inspected_cell() const {
    OrderKeyCell* found = nullptr;
    for (KeyCell* k : inspected_key_cells()) {
        if (k == nullptr || k->type_code() != kOrderKind) continue;
        // A second order key leaves no single target; cells of other kinds are skipped and do not
        // count.
        if (found != nullptr) return nullptr;
        found = dynamic_cast<OrderKeyCell*>(k);
    }
    return found;
}

void OrderInspector::refresh() {
    entries_.clear();
    OrderKeyCell* cell = inspected_cell();
    OrderCellData* data = cell != nullptr ? cell->order_data() : nullptr;
    if (data != nullptr)
        for (int p = 0; p < data->entry_count(); ++p) entries_.push_back(data->name_at(p));
    if (selection_ >= static_cast<int>(entries_.size())) selection_ = -1;
    update_buttons();
    set_needs_refresh(false);
}

void OrderInspector::update_buttons() {
    const int c = static_cast<int>(entries_.size());
    const int s = selection_;
    // With three entries, row 0 turns off Up and Top, and row 2 turns off Down and Bottom because
    // 2 + 1 equals the count.
    enabled_[kUp] = enabled_[kTop] = c >= 2 && s != 0;
    enabled_[kDown] = enabled_[kBottom] = c >= 2 && s + 1 != c;
}

void OrderInspector::select(int row) {
    selection_ = row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
    update_buttons();
}

void OrderInspector::move(int how) {
    OrderKeyCell* cell = inspected_cell();
    OrderCellData* data = cell != nullptr ? cell->order_data() : nullptr;
    if (data == nullptr || selection_ < 0) return;
    const int result = data->move_entry(selection_, how);
    refresh();
    // The selection follows the moved entry to its new row.
    if (result != -1) select(result);
}
