#include <map>
#include <string>

#include "CNode.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "NodeColumnUI.h"
#include "NumericKeyEdit.h"
#include "SubColumn.h"
#include "SubColumnView.h"

namespace {

template <class Factory>
std::map<std::string, Factory>& factories() {
    static std::map<std::string, Factory> table;
    return table;
}

InspectedKeyCells& inspected_slot() {
    static InspectedKeyCells list = nullptr;
    return list;
}

InspectedColumns& inspected_columns_slot() {
    static InspectedColumns list = nullptr;
    return list;
}

// The node a listed column shows; null for a track or a column without one.
CNode* node_of(SubColumn* column) {
    return column != nullptr && column->is_column() ? column->column_node() : nullptr;
}

NumericKeyEditor& editor_slot() {
    static NumericKeyEditor editor = nullptr;
    return editor;
}

}  // namespace

void KeyCellView::draw(const CellRect& r, CellPainter& painter) {
    draw_box(r, painter);
    draw_contents(r, painter);
}

void KeyCellView::draw_box(const CellRect& r, CellPainter& painter) {
    const int state = cell_ != nullptr && cell_->subcolumn() != nullptr ? cell_->subcolumn()->cell_state_at(cell_->frame())
                                                                       : kStateKey;
    painter.fill_rect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, colour_for(state, selected()));
    if (is_empty()) painter.fill_rect(r.x0, (r.y0 + r.y1) / 2, r.x1 - r.x0, 1, QORColour(0.0));
}

QORColour KeyCellView::colour_for(int state, bool is_selected) const {
    const double grey = state == kStateKey ? 0.75 : 0.875;
    return is_selected ? QORColour(grey * 0.6, grey * 0.6, grey) : QORColour(grey);
}

bool register_key_cell_view(const char* key_cell_class, KeyCellViewFactory factory) {
    if (key_cell_class == nullptr) return false;
    factories<KeyCellViewFactory>()[key_cell_class] = factory;
    return true;
}

KeyCellView* make_key_cell_view(KeyCell* cell) {
    if (cell == nullptr) return nullptr;
    auto& table = factories<KeyCellViewFactory>();
    auto it = table.find(cell->class_name());
    return it != table.end() && it->second != nullptr ? it->second(cell) : nullptr;
}

bool register_subcolumn_view(const char* subcolumn_class, SubColumnViewFactory factory) {
    if (subcolumn_class == nullptr) return false;
    factories<SubColumnViewFactory>()[subcolumn_class] = factory;
    return true;
}

SubColumnView* make_subcolumn_view(SubColumn* track) {
    if (track == nullptr) return nullptr;
    auto& table = factories<SubColumnViewFactory>();
    auto it = table.find(track->class_name());
    return it != table.end() && it->second != nullptr ? it->second(track) : nullptr;
}

bool register_node_column_ui(const char* node_class, NodeColumnUIFactory factory) {
    if (node_class == nullptr) return false;
    factories<NodeColumnUIFactory>()[node_class] = factory;
    return true;
}

XSNodeColumnUI* make_node_column_ui(const char* node_class) {
    if (node_class == nullptr) return nullptr;
    auto& table = factories<NodeColumnUIFactory>();
    auto it = table.find(node_class);
    return it != table.end() && it->second != nullptr ? it->second() : nullptr;
}

void install_inspected_columns(InspectedColumns list) { inspected_columns_slot() = list; }

std::vector<SubColumn*> inspected_columns() {
    return inspected_columns_slot() != nullptr ? inspected_columns_slot()() : std::vector<SubColumn*>{};
}

int inq_inspected_columns_flag() {
    if (inspected_columns_slot() == nullptr) return 0;
    int flag = -2;
    for (SubColumn* column : inspected_columns()) {
        const CNode* node = node_of(column);
        if (node == nullptr) continue;
        const int f = node->disabled() ? 1 : 0;
        if (flag == -2) flag = f;
        else if (f != flag) return -1;
    }
    return flag;
}

void set_inspected_columns_flag(bool disabled) {
    for (SubColumn* column : inspected_columns()) {
        CNode* node = node_of(column);
        if (node == nullptr) continue;
        node->set_disabled(disabled);
        column->invalidate_all();
        column->refresh();
    }
}

void install_inspected_key_cells(InspectedKeyCells list) { inspected_slot() = list; }

std::vector<KeyCell*> inspected_key_cells() {
    return inspected_slot() != nullptr ? inspected_slot()() : std::vector<KeyCell*>{};
}

void install_numeric_key_editor(NumericKeyEditor editor) { editor_slot() = editor; }

bool set_numeric_key_undoable(SubColumn* track, int frame, double old_value, double new_value, bool file,
                              const char* message_key) {
    NumericKeyEditor editor = editor_slot();
    return editor != nullptr && editor(track, frame, old_value, new_value, file, message_key);
}
