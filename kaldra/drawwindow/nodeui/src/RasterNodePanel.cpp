/*
 * Shows and edits the enabled state and two display flags of the inspected columns. refresh()
 * reads the columns and fills the controls, with showing_ set so that control callbacks arriving
 * meanwhile are ignored. A user's click comes in through radio_selected() or tick_box_changed(),
 * is written to the columns by control_changed() or set_value(), and ends in another refresh().
 * Flag edits on nodes in a graph are recorded there as changes that swap old and new values, which
 * makes them undoable.
 */
#include "RasterNodePanel.h"

#include <map>
#include <utility>
#include <vector>

#include "CNodeGraph.h"
#include "Column.h"
#include "CNodeRasterImage.h"
#include "Change.h"
#include "LayoutBuilder.h"
#include "NodeColumnUI.h"
#include "QORMessage.h"
#include "SubColumn.h"

namespace {

CNodeRasterImage* raster_of(SubColumn* column) {
    return dynamic_cast<CNodeRasterImage*>(column != nullptr ? column->column_node() : nullptr);
}

bool flag_of(const CNodeRasterImage& node, int id) {
    return id == RasterNodePanel::kDimmed ? node.dim() : node.strip_white();
}

// One display flag of raster image nodes, exchanged with the stored values;
// the nodes' columns are redrawn each way.
class RasterDisplayFlagChange : public Change {
public:
    RasterDisplayFlagChange(int id, std::vector<std::pair<CNodeRasterImage*, bool>> next)
        : Change(false), id_(id), next_(std::move(next)) {}
    void apply() override { exchange(); }
    void revert() override { exchange(); }

private:
    // The swap lets apply and revert share one body: a stored true meeting a node's false sets
    // true and keeps false for the next call. The calls must therefore alternate.
    void exchange() {
        for (auto& [node, value] : next_) {
            const bool old = flag_of(*node, id_);
            if (id_ == RasterNodePanel::kDimmed)
                node->set_dim(value);
            else
                node->set_strip_white(value);
            value = old;
            if (SubColumn* column = node->column()) {
                column->invalidate_all();
                column->refresh();
            }
        }
    }
    int id_;
    std::vector<std::pair<CNodeRasterImage*, bool>> next_;
};

}  // namespace

void RasterNodePanel::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_frame(kEnableFrame, "ENABLE_FRAME", "Enable");
    b.add_radiobutton(kEnabled, "ENABLE_RADIO", "Enabled", 2);
    // This button is index 1 of the group headed by kEnabled, the value control_changed() takes to
    // mean disabled.
    b.add_radiobutton(kDisabled, "DISABLE_RADIO", "Disabled", kEnabled, 1);
    b.add_tickbox(kDimmed, "DIM_CHECK", "Dimmed");
    b.add_tickbox(kStripWhite, "STRIP_CHECK", "Strip White");
    b.add_resizing(kEnableFrame, 36, 10, 118, 69, -1, 0, 0);
    b.add_resizing(kEnabled, 45, 31, 94, 16, -1, 0, 0);
    b.add_resizing(kDisabled, 45, 55, 97, 16, -1, 0, 0);
    b.add_resizing(kDimmed, 43, 88, 98, 10, -1, 0, 0);
    b.add_resizing(kStripWhite, 43, 106, 101, 12, -1, 0, 0);
    b.define_initial_size(178, 137);
    b.release_layout();
}

// Returns 0 or 1 when the inspected nodes agree, otherwise -1. Flags 0 then 1 give -1 at the
// second column; so do an empty selection and a column without a raster image node.
int RasterNodePanel::common_display_flag(int id) {
    int common = -1;
    bool first = true;
    for (SubColumn* column : inspected_columns()) {
        const CNodeRasterImage* node = raster_of(column);
        if (node == nullptr) return -1;
        const int value = flag_of(*node, id) ? 1 : 0;
        if (!first && value != common) return -1;
        common = value;
        first = false;
    }
    return common;
}

void RasterNodePanel::refresh() {
    if (peer() == nullptr) return;
    showing_ = true;
    const int disabled = inq_inspected_columns_flag();
    set_radio_selection(kEnabled, disabled < 0 ? -1 : disabled);
    for (int id : {kDimmed, kStripWhite}) {
        const int flag = common_display_flag(id);
        // Kept for tick_box_changed(), which must know whether the box had a state before the
        // click.
        shown_[id == kDimmed ? 0 : 1] = flag;
        set_tick_box_three_state(id, flag < 0);
        set_tick_box_state(id, flag < 0 ? TickState::kIndeterminate : flag == 1 ? TickState::kTicked : TickState::kUnticked);
    }
    showing_ = false;
}

void RasterNodePanel::control_changed(int id, int value) {
    if (id != kEnabled) return;
    set_inspected_columns_flag(value == 1);
    refresh();
}

void RasterNodePanel::set_value(int id, int value) {
    // The nodes that change, by graph: each graph's are one undo step.
    std::map<CNodeGraph*, std::vector<std::pair<CNodeRasterImage*, bool>>> by_graph;
    for (SubColumn* column : inspected_columns()) {
        if (column == nullptr || column->column_node() == nullptr) continue;
        // Comes before the raster test, so columns with other nodes, or with the value already
        // set, are redrawn too.
        column->invalidate_all();
        column->refresh();
        CNodeRasterImage* node = raster_of(column);
        if (node == nullptr || flag_of(*node, id) == (value != 0)) continue;
        // A node outside a graph has nowhere to record an undo step, so its change is applied once
        // and dropped.
        if (node->graph() == nullptr) {
            RasterDisplayFlagChange(id, {{node, value != 0}}).apply();
            continue;
        }
        by_graph[node->graph()].emplace_back(node, value != 0);
    }
    for (auto& [graph, nodes] : by_graph) {
        graph->record_change(new RasterDisplayFlagChange(id, std::move(nodes)));
        graph->commit_changes(QORMessage(id == kDimmed ? "kalimage/UndoDimmed" : "kalimage/UndoStripWhite").text);
    }
    refresh();
}

void RasterNodePanel::radio_selected(int first_id, int index) {
    if (!showing_) control_changed(first_id, index);
}

void RasterNodePanel::tick_box_changed(int id, bool checked) {
    if (showing_) return;
    // The toolkit turns a box without a state to unticked; the user ticks it.
    const bool was_without_state = shown_[id == kDimmed ? 0 : 1] < 0;
    // A box shown with -1 gives 1 whatever checked says; a box shown as 1 and clicked off gives 0.
    set_value(id, checked || was_without_state ? 1 : 0);
}
