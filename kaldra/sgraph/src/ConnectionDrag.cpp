/*
 * Follows the pointer while a wire end or a node's resize handle is dragged. For a wire, drag()
 * finds the channel under the end, check() asks the graph whether it can be joined to the fixed
 * one, and the outcome is left in target_, slot_ and accepted_. A refusal shows as a status hint
 * and a cursor, an acceptance by the end jumping to its slot. For a resize, the drag passes the
 * snapped x to the node's body and ends the resize mode when destroyed.
 */
#include "ConnectionDrag.h"

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "DAGMessage.h"
#include "DisplayMarker.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "NodeGlyph.h"
#include "NodeGlyphBody.h"
#include "NodeQueries.h"
#include "SceneGraphGlyphManager.h"
#include "SceneGraphSelectTool.h"

ConnectionDrag::ConnectionDrag(SceneGraphGlyphManager* manager, CNodeChannel* fixed, const Vector2& start,
                               const Vector2& end, CNodeConnection* existing)
    : manager_(manager), fixed_(fixed), existing_(existing), start_(start), end_(end) {}

void ConnectionDrag::show(const char* key) {
    if (manager_ != nullptr) manager_->set_pending_status(QORMessage(key));
}

void ConnectionDrag::refuse(SceneGraphSelectTool& tool, const char* key) {
    show(key);
    tool.set_cursor_state(kCursorRefused);
    if (manager_ != nullptr) manager_->update_window();
}

void ConnectionDrag::macro_warning() {
    // The fixed channel counts at once, the target only when it has been accepted.
    if ((fixed_ != nullptr && sgraph::is_macro_channel(*fixed_)) ||
        (accepted_ && target_ != nullptr && sgraph::is_macro_channel(*target_))) {
        show("scenegraph/SplitMacro");
    }
}

void ConnectionDrag::drag(SceneGraphSelectTool& tool) {
    dragging_ = true;
    // At view level 3 the end stays where it was unless snapping is off.
    if (manager_ != nullptr && manager_->view_level() == 3 && !tool.no_snap()) return;
    end_ = tool.snapped_drag_position(start_);
    // Cleared on each move, so a target accepted earlier does not outlive the pointer leaving it.
    target_ = nullptr;
    slot_ = 0;
    target_seen_ = false;
    accepted_ = false;
    CNodeGraph* graph = manager_ != nullptr ? manager_->graph() : nullptr;
    CNodeChannel* c = graph != nullptr ? graph->channel_at(end_) : nullptr;
    CNode* n = c != nullptr ? c->node() : nullptr;
    // The fixed channel's own node is no target, nor is a hidden node or one showing no channels
    // on that side.
    if (n != nullptr && !sgraph::is_hidden(*n) && n != fixed_->node() &&
        (c->is_input() ? sgraph::visible_input_count(*n) > 0 : sgraph::visible_output_count(*n) > 0)) {
        if (c->is_input() && fixed_->is_input()) refuse(tool, "scenegraph/NoInToIn");
        else if (!c->is_input() && !fixed_->is_input()) refuse(tool, "scenegraph/NoOutToOut");
        else if (fixed_->is_input()) check(tool, c, fixed_, c);
        else check(tool, fixed_, c, c);
    }
    // Comes last because it reads the accepted_ that check() has just set.
    macro_warning();
}

void ConnectionDrag::check(SceneGraphSelectTool& tool, CNodeChannel* output, CNodeChannel* input,
                           CNodeChannel* candidate) {
    target_seen_ = true;
    accepted_ = false;
    // The graph is asked only when the candidate changes; further moves over the same channel
    // reuse the flags. This counts on the graph staying the same during the drag.
    if (candidate != last_candidate_) {
        last_candidate_ = candidate;
        const int code = CNodeGraph::check_connect(*manager_->graph(), output, input, existing_);
        // All four are set before one code clears at most one of them, so the order of the tests
        // below does not matter.
        tree_ok_ = types_ok_ = no_loop_ = single_ = true;
        if (code == kDAGLoop) no_loop_ = false;
        else if (code == kDAGMultipleConnections) single_ = false;
        else if (code == kDAGIncompatibleTypes) types_ok_ = false;
        else if (code == kDAGSingleOutputConnection) tree_ok_ = false;
    }
    if (!tree_ok_) return refuse(tool, "scenegraph/NotATree");
    if (!types_ok_) return refuse(tool, "scenegraph/IncompatibleDataTypes");
    if (!no_loop_) return refuse(tool, "scenegraph/NoLoops");
    if (!single_) return refuse(tool, "scenegraph/NoMultipleCons");
    // A universal receiver is fed by its transmitter, never by a wire.
    if (fixed_->is_input() && fixed_->node() != nullptr && sgraph::is_class(*fixed_->node(), "CNodeUniversalReceiver"))
        return;
    // Channels work relative to their node: with the node at (100, 50), an end at (103, 58) is
    // looked up as (3, 8). The slot is found before end_ is overwritten with the slot's own
    // position.
    const Vector2 origin = candidate->node()->position();
    const int slot = candidate->insert_index_at(end_ - origin);
    end_ = candidate->wire_end(slot, true) + origin;
    target_ = candidate;
    slot_ = slot;
    accepted_ = true;
}

void ConnectionDrag::draw(GraphicCanvasPainter& painter) const {
    painter.set_grey(0.0);
    painter.move_to_point(start_);
    painter.line_to_point(end_);
    painter.stroke_path();
    // Without a canvas only the line is drawn.
    if (GraphicCanvas* c = painter.inq_canvas()) {
        display_marker_for_type(3).draw(*c, start_);
        display_marker_for_type(3).draw(*c, end_);
    }
}

NodeResizeDrag::NodeResizeDrag(SceneGraphGlyphManager* manager, NodeGlyphBody* body)
    : manager_(manager),
      body_(body),
      handle_(body->resize_handle_position()),
      start_extent_(body->x_extent()),
      start_position_(body->glyph()->position()) {}

// The body must outlive this drag, as its resize mode is switched off here.
NodeResizeDrag::~NodeResizeDrag() { body_->set_resize_mode(0); }

void NodeResizeDrag::drag(SceneGraphSelectTool& tool) {
    if (!body_->is_resizing()) return;
    // handle_ keeps its position from the start and the tool adds the whole offset, so steps do
    // not add up errors; y is ignored.
    body_->resize_to(tool.snapped_drag_position(handle_).x);
    if (manager_ != nullptr && manager_->canvas() != nullptr) manager_->canvas()->damage();
}
