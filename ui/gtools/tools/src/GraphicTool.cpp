/*
 * A tool's snapping asks its own anchor first and the canvas's display graphics second, and keeps
 * the outcome in snapped() and snap_detail() until the next snap or set_anchor. Status texts go
 * through the window host to whichever window is active at that moment.
 */
#include "GraphicTool.h"

#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QORMessage.h"
#include "QORWindow.h"
#include "ToolController.h"
#include "WindowCursors.h"
#include "WindowHost.h"

GraphicTool::GraphicTool() : cursor_(shared_cursor(0)), anchor_(0.0, 0.0) {}

GraphicTool::~GraphicTool() = default;

bool GraphicTool::snap(Vector2& p, const GraphicEvent& e) {
    bool r = false;
    // Right Alt blocks snapping by either of two ways: the flag kept by modifiers_changed, or the
    // modifiers of this very event.
    if (snapping_ && !(e.modifiers & held_keys::kRightAlt)) {
        r = snap_to_anchor(p, e);
        if (!r) r = snap_to_graphic(p, e);
    }
    if (!r) {
        snapped_ = false;
        snap_detail_ = 0;
        return false;
    }
    show_status("gtools/SNAP_TO");
    snapped_ = true;
    return true;
}

bool GraphicTool::snap_to_anchor(Vector2& p, const GraphicEvent& e) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    if (!c) return false;
    const double dx = p.x - anchor_.x, dy = p.y - anchor_.y;
    // Squared distances are compared, which saves a root, and the test is strict: a point exactly
    // at the tolerance does not snap.
    if (c->inq_pick_tolerance_squared() > dx * dx + dy * dy) {
        p = anchor_;
        snap_detail_ = 0;
        return true;
    }
    return false;
}

bool GraphicTool::snap_to_graphic(Vector2& p, const GraphicEvent& e) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    return c && c->snap_point(p, e.modifiers) != nullptr;
}

void GraphicTool::modifiers_changed(GraphicKeyEvent& e) { snapping_ = !(e.modifiers & held_keys::kRightAlt); }

void GraphicTool::set_cursor(const QORCursor* cursor) { cursor_ = cursor ? cursor : shared_cursor(0); }

// The anchor counts as a snapped point, until a snap that fails clears the state.
void GraphicTool::set_anchor(const GraphicEvent& e) {
    anchor_ = e.position;
    snapped_ = true;
    snap_detail_ = 0;
}

void GraphicTool::show_status(const char* key) {
    if (window_host() && window_host()->active_window()) show_status_text(QORMessage(key));
}

void GraphicTool::show_status_text(const QORMessage& message) {
    if (!window_host()) return;
    if (QORWindow* w = window_host()->active_window()) w->set_status_text(message.text);
}
