/*
 * Holds what the registration node's page displays: rows, type combo, save enable and enabled
 * state, read from the nodes that an installed function returns. refresh rebuilds all of it, while
 * select changes the chosen row and what depends on it. The type and enabled edits write to the
 * nodes and then refresh. Rows, types and saving need exactly one inspected node; the enabled
 * state is read from and written to all of them.
 */
#include "RegNodeColumnUI.h"

#include "AlertHandler.h"
#include "CNodeRegBase.h"
#include "QORMessage.h"
#include "RegColumn.h"

namespace {
RegNodeColumnUI::InspectedNodes& installed() {
    static RegNodeColumnUI::InspectedNodes list = nullptr;
    return list;
}

// With no function installed, the page behaves as if nothing were inspected.
std::vector<CNodeRegBase*> inspected() { return installed() != nullptr ? installed()() : std::vector<CNodeRegBase*>(); }

// Indexed by input type, so the entries must stay in the order of the type constants, 0 to 3.
const char* const kTypeTexts[] = {": Ink&Paint", ": BG lines", ": OL", ": FX"};
}  // namespace

void RegNodeColumnUI::install_inspected_nodes(InspectedNodes list) { installed() = list; }

RegNodeColumnUI& RegNodeColumnUI::instance() {
    static RegNodeColumnUI one;
    return one;
}

CNodeRegBase* RegNodeColumnUI::inspected_node() const {
    CNodeRegBase* found = nullptr;
    for (CNodeRegBase* n : inspected()) {
        if (n == nullptr) continue;
        // A second node makes the answer null, even if it is the same node listed twice.
        if (found != nullptr) return nullptr;
        found = n;
    }
    return found;
}

QORString RegNodeColumnUI::input_label(const CNodeRegBase* node, int i) {
    if (node == nullptr || i < 0 || i >= node->names().size) return QORString("");
    const std::vector<int> types = node->input_types();
    // An input without an entry in the types counts as ink and paint.
    const int t = i < static_cast<int>(types.size()) ? types[static_cast<size_t>(i)] : kRegInkPaint;
    QORString text = node->names().elements[i] + (t >= 0 && t <= 3 ? kTypeTexts[t] : "");
    if (!node->is_reg_to_node()) {
        const std::vector<bool> flags = node->composite_flags();
        const bool on = i < static_cast<int>(flags.size()) && flags[static_cast<size_t>(i)];
        text = text + (on ? " : [ON]" : " : [OFF]");
    }
    return text;
}

void RegNodeColumnUI::fill_list() {
    CNodeRegBase* node = inspected_node();
    const int count = node != nullptr ? node->names().size : 0;
    rows_.clear();
    for (int i = 0; i < count; ++i) rows_.push_back(input_label(node, i));
    // A selection past the end moves to the last row: with 2 rows, 4 becomes 1. With no rows it
    // becomes -1.
    if (selected_ >= count) selected_ = count - 1;
}

int RegNodeColumnUI::selected_type() const {
    CNodeRegBase* node = inspected_node();
    if (node == nullptr || selected_ < 0) return kRegInkPaint;
    const std::vector<int> types = node->input_types();
    return selected_ < static_cast<int>(types.size()) ? types[static_cast<size_t>(selected_)] : kRegInkPaint;
}

void RegNodeColumnUI::update_type_combo() {
    CNodeRegBase* node = inspected_node();
    if (selected_ < 0) {
        // The old entries stay in combo_, but the panel does not read them while the combo is
        // disabled.
        combo_enabled_ = false;
    } else {
        const int t = selected_type();
        const bool reg_to = node != nullptr && node->is_reg_to_node();
        combo_.clear();
        if (t == kRegOverlay || t == kRegEffect) {
            combo_.emplace_back("OL");
            if (!reg_to) combo_.emplace_back("FX");
        } else {
            combo_.emplace_back("Ink & Paint");
            // Input 0 of a reg-to node is its registered drawing: ink and paint only.
            if (selected_ != 0 || !reg_to) combo_.emplace_back("BG Lines");
        }
        combo_enabled_ = true;
        combo_selection_ = t == kRegBGLines || t == kRegEffect ? 1 : 0;
    }
    save_enabled_ = node != nullptr && node->not_saved();
}

void RegNodeColumnUI::refresh() {
    fill_list();
    update_type_combo();
    // The result is 0 when all nodes are enabled, 1 when all are disabled, and -1 when they differ
    // or there are none.
    int flag = -1;
    bool first = true;
    for (CNodeRegBase* n : inspected()) {
        if (n == nullptr) continue;
        const int f = n->disabled() ? 1 : 0;
        if (first) flag = f;
        else if (f != flag) flag = -1;
        first = false;
    }
    radio_ = flag;
}

void RegNodeColumnUI::select(int row) {
    selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
    update_type_combo();
}

void RegNodeColumnUI::set_input_type(int row, int type) {
    CNodeRegBase* node = inspected_node();
    if (node == nullptr) return;
    if (row >= 0 && row < node->names().size) {
        // The count returned is the number of key cells that lost links; zero raises no alert.
        const int n = node->change_input_type(row, type);
        if (n > 0) {
            MessageText count;
            count.append_int(n);
            const MessageText which = n == 1 ? MessageText(QORMessage("regnode/OneKeyCell"))
                                             : MessageText(QORMessage("regnode/ManyKeyCells", count));
            alert(QORMessage("regnode/LinksDeleted", which));
        }
    }
    node->set_modified_mark(true);
    refresh();
}

// The index picks within the pair the input already belongs to: 1 means background lines for a
// drawing but FX for an overlay. The combo therefore cannot turn a drawing into an overlay.
void RegNodeColumnUI::choose_type(int c) {
    const int t = selected_type();
    const int type = t == kRegInkPaint || t == kRegBGLines ? (c != 0 ? kRegBGLines : kRegInkPaint)
                                                            : (c != 0 ? kRegEffect : kRegOverlay);
    set_input_type(selected_, type);
}

void RegNodeColumnUI::set_disabled(int flag) {
    for (CNodeRegBase* n : inspected())
        if (n != nullptr) n->set_disabled(flag != 0);
    refresh();
}

void RegNodeColumnUI::save() {
    if (CNodeRegBase* node = inspected_node()) node->save_registration(true);
}
