/*
 * Pans by shifting the canvas origin against the pointer's travel since the press.
 */
#include "GraphicPanTool.h"

#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "QORMessage.h"
#include "WindowCursors.h"

GraphicPanTool::GraphicPanTool() { set_cursor(shared_cursor(8)); }

void GraphicPanTool::press(GraphicEvent& e) { press_point_ = e.position; }

void GraphicPanTool::deactivate(ToolController&) { show_status_text(QORMessage(nullptr)); }

void GraphicPanTool::pan(GraphicEvent& e, bool settle) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    if (!c) return;
    const Vector2 o = c->inq_origin();
    // Pressed at x = 10 and now at 13, the origin drops by 3 and the pointer is over 10 again, so
    // press_point_ stays unchanged.
    c->set_origin(o.x - (e.position.x - press_point_.x), o.y - (e.position.y - press_point_.y));
    c->damage();
    if (settle) c->scroll_settled();
}
