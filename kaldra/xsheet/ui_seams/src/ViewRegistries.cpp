/*
 * Draws the basic key-cell box and links cell views and inspector pages to the application through
 * installed function pointers. The slots start null: a list read through an empty one comes back
 * empty, and an edit answers false. Key edits share one KeyEditServices record, while the lists of
 * inspected columns and keys have slots of their own. On top of the column list, one function
 * reads the common disabled flag of the columns' nodes and another sets it with undo.
 */
#include <algorithm>
#include <map>

#include "CNode.h"
#include "CNodeGraph.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "NodeColumnUI.h"
#include "NodeDisabledChange.h"
#include "NumericKeyEdit.h"
#include "QORMessage.h"
#include "SubColumn.h"

namespace {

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

TimingInspectorMaker& timing_maker_slot() {
    static TimingInspectorMaker maker = nullptr;
    return maker;
}

KeyEditServices& services_slot() {
    static KeyEditServices services;
    return services;
}

// A box's grey, bluer when selected.
QORColour box_colour(double grey, bool selected) {
    // Red and green are scaled by 0.6 and blue is kept: grey 0.875 becomes (0.525, 0.525, 0.875).
    return selected ? QORColour(grey * 0.6, grey * 0.6, grey) : QORColour(grey);
}

// By key row (any other, the key's own) and selection.
const QORColour box_colours[2][2] = {{box_colour(0.875, false), box_colour(0.875, true)},
                                     {box_colour(0.75, false), box_colour(0.75, true)}};

}  // namespace

void install_timing_inspector_maker(TimingInspectorMaker maker) { timing_maker_slot() = maker; }

KeyCellTimingInspector_PBC* KeyCellView::timing_inspector() const {
    return timing_maker_slot() != nullptr ? timing_maker_slot()(true) : nullptr;
}

void KeyCellView::draw(const CellRect& r, CellPainter& painter) {
    draw_box(r, painter);
    draw_contents(r, painter);
}

void KeyCellView::draw_box(const CellRect& r, CellPainter& painter) {
    // A cell that is missing or belongs to no track has no state to ask for, so it is drawn as a
    // key.
    const int state = cell_ != nullptr && cell_->subcolumn() != nullptr ? cell_->subcolumn()->cell_state_at(cell_->frame())
                                                                       : kStateKey;
    painter.fill_rect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, colour_for(state, selected()));
    // Filled after the box so that it lies on top, one pixel high at the middle: y0 = 0 and y1 =
    // 16 put it at 8.
    if (is_empty()) painter.fill_rect(r.x0, (r.y0 + r.y1) / 2, r.x1 - r.x0, 1, colour_black);
}

const QORColour& KeyCellView::colour_for(int state, bool is_selected) const {
    // Row 1, the darker grey, is for kStateKey alone; every other state shares row 0.
    return box_colours[state == kStateKey ? 1 : 0][is_selected ? 1 : 0];
}

void install_inspected_columns(InspectedColumns list) { inspected_columns_slot() = list; }

std::vector<SubColumn*> inspected_columns() {
    return inspected_columns_slot() != nullptr ? inspected_columns_slot()() : std::vector<SubColumn*>{};
}

// Answers 0 or 1 when all the nodes agree, -1 when they differ and -2 when the list holds no node.
// With no list installed the answer is 0, not -2.
int inq_inspected_columns_flag() {
    if (inspected_columns_slot() == nullptr) return 0;
    int flag = -2;
    for (SubColumn* column : inspected_columns()) {
        const CNode* node = node_of(column);
        if (node == nullptr) continue;
        const int f = node->disabled() ? 1 : 0;
        // -2 also marks that no node has been seen yet, so the first node sets the value the
        // others are compared with.
        if (flag == -2) flag = f;
        else if (f != flag) return -1;
    }
    return flag;
}

// Works in three passes: collect the nodes to change, record one change per graph, then redraw the
// columns and commit. Nodes in a graph get no set_disabled call here; their new flag travels in
// the NodeDisabledChange.
void set_inspected_columns_flag(bool disabled) {
    // The nodes that change, by graph: each graph's are one undo step.
    std::map<CNodeGraph*, std::vector<CNode*>> by_graph;
    std::vector<SubColumn*> changed;
    for (SubColumn* column : inspected_columns()) {
        CNode* node = node_of(column);
        if (node == nullptr) continue;
        // Listed before the test of the flag, so a column whose node already has the wanted value
        // is redrawn too.
        changed.push_back(column);
        if (node->disabled() == disabled) continue;
        // A node outside any graph has nowhere to record an undo step, so its flag is set
        // directly.
        if (node->graph() == nullptr) {
            node->set_disabled(disabled);
            continue;
        }
        std::vector<CNode*>& nodes = by_graph[node->graph()];
        // Two listed columns may show the same node; it must enter the change only once.
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    }
    for (auto& [graph, nodes] : by_graph) graph->record_change(new NodeDisabledChange(nodes, disabled));
    for (SubColumn* column : changed) {
        column->invalidate_all();
        column->refresh();
    }
    for (auto& [graph, nodes] : by_graph)
        graph->commit_changes(QORMessage(disabled ? "scenegraph/UndoDisableNodes" : "scenegraph/UndoEnableNodes").text);
}

void install_inspected_key_cells(InspectedKeyCells list) { inspected_slot() = list; }

std::vector<KeyCell*> inspected_key_cells() {
    return inspected_slot() != nullptr ? inspected_slot()() : std::vector<KeyCell*>{};
}

// Replaces the whole record, including set_numeric, so an editor installed earlier through
// install_numeric_key_editor is lost unless the new record carries it.
void install_key_edit_services(const KeyEditServices& services) { services_slot() = services; }

void install_numeric_key_editor(NumericKeyEditor editor) { services_slot().set_numeric = editor; }

bool set_numeric_key_undoable(SubColumn* track, int frame, double old_value, double new_value, bool file,
                              const char* message_key) {
    NumericKeyEditor f = services_slot().set_numeric;
    return f != nullptr && f(track, frame, old_value, new_value, file, message_key);
}

bool edit_numeric_key_pair(SubColumn* track, int frame, const Vector2& old_value, const Vector2& new_value, bool file,
                           const char* message_key) {
    auto f = services_slot().edit_pair;
    return f != nullptr && f(track, frame, old_value, new_value, file, message_key);
}

bool set_move_undoable(SubColumn* move_column, int frame, const Vector2& old_position, const Vector2& new_position,
                       bool file) {
    auto f = services_slot().set_move;
    return f != nullptr && f(move_column, frame, old_position, new_position, file);
}

bool record_path_squidge(SubColumn* path, const Squidge* curve, bool remove) {
    auto f = services_slot().path_squidge;
    return f != nullptr && f(path, curve, remove);
}

bool record_bead_link(SubColumn* path, KeyCell* key, long bead, bool link) {
    auto f = services_slot().bead_link;
    return f != nullptr && f(path, key, bead, link);
}

BaseCell* key_data_at(SubColumn* track, int frame) {
    auto f = services_slot().key_data;
    return f != nullptr ? f(track, frame) : nullptr;
}

bool delete_key_at(SubColumn* track, int frame) {
    auto f = services_slot().delete_key;
    return f != nullptr && f(track, frame);
}
