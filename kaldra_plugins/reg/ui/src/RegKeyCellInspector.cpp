/*
 * Reads one registration key cell into lists of input and link texts, and keeps the selections and
 * button enables that go with them. Each refresh ends in select(), which checks the indexes
 * against the new lists and works out the enables. Edits go straight to the cell's data and do not
 * re-read the lists here.
 */
#include "RegKeyCellInspector.h"

#include "RegColumn.h"

namespace {
RegKeyCellInspector*& slot() {
    static RegKeyCellInspector* one = nullptr;
    return one;
}

// Valid indexes are 0 to n - 1: with three entries 2 stays 2, while 3 becomes -1.
int in_range(int i, size_t n) { return i >= 0 && i < static_cast<int>(n) ? i : -1; }
}  // namespace

RegKeyCellInspector& RegKeyCellInspector::instance() {
    if (slot() == nullptr) slot() = new RegKeyCellInspector;  // kept for the process
    return *slot();
}

// References taken from instance() earlier are dead after this; the next call makes a new
// inspector.
void RegKeyCellInspector::reset_instance() {
    delete slot();
    slot() = nullptr;
}

RegKeyCell* RegKeyCellInspector::inspected_cell() const {
    RegKeyCell* found = nullptr;
    for (KeyCell* k : inspected_key_cells()) {
        if (k == nullptr || k->type_code() != kRegKind) continue;
        if (found != nullptr) return nullptr;
        found = dynamic_cast<RegKeyCell*>(k);
    }
    return found;
}

void RegKeyCellInspector::refresh() {
    inputs_.clear();
    links_.clear();
    RegKeyCell* cell = inspected_cell();
    last_ = cell;
    RegCellData* data = cell != nullptr ? cell->reg_data() : nullptr;
    if (data != nullptr) {
        auto* track = dynamic_cast<RegSubColumn*>(cell->subcolumn());
        if (track != nullptr && track->names() != nullptr)
            for (int i = 0; i < track->names()->size; ++i) inputs_.push_back(track->names()->elements[i]);
        for (int i = 0; i < data->links().count(); ++i) links_.push_back(data->link_text(i));
    }
    // The old indexes are kept where they still fit: link 2 becomes -1 when only two links are
    // left.
    select(reg_, reg_to_, link_);
    set_needs_refresh(false);
}

void RegKeyCellInspector::refresh_item(KeyCell* item) {
    if (item == nullptr || item == last_) refresh();
}

// The target may be ink-paint, background lines or overlay, but the source must be ink-paint, and
// an existing link is refused.
bool RegKeyCellInspector::can_link(int to, int from) const {
    if (to == -1 || from == -1 || to == from) return false;
    RegKeyCell* cell = inspected_cell();
    if (cell == nullptr) return true;
    if (auto* track = dynamic_cast<RegSubColumn*>(cell->subcolumn())) {
        const int t = track->input_type(to);
        if (t != kRegInkPaint && t != kRegBGLines && t != kRegOverlay) return false;
        if (track->input_type(from) != kRegInkPaint) return false;
    }
    RegCellData* data = cell->reg_data();
    return data == nullptr || !data->links().has_link(to, from);
}

void RegKeyCellInspector::update_buttons() {
    // The "Reg" selection is the link's target and the "Reg To" selection its source.
    add_enabled_ = can_link(reg_, reg_to_);
    remove_enabled_ = link_ >= 0;
}

void RegKeyCellInspector::select(int reg, int reg_to, int link) {
    reg_ = in_range(reg, inputs_.size());
    reg_to_ = in_range(reg_to, inputs_.size());
    link_ = in_range(link, links_.size());
    update_buttons();
}

void RegKeyCellInspector::add_link(int to, int from) {
    RegKeyCell* cell = inspected_cell();
    if (cell != nullptr && cell->reg_data() != nullptr) cell->reg_data()->add_link_with_undo(to, from);
}

void RegKeyCellInspector::remove_link(int i) {
    RegKeyCell* cell = inspected_cell();
    if (cell != nullptr && cell->reg_data() != nullptr) cell->reg_data()->remove_link_with_undo(i);
}
