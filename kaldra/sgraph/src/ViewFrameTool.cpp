/*
 * Drags a view frame with the pointer: the press selects the target, moves hand it the offset from
 * the press point, and the release applies its own position as a last move before the frame drag
 * ends.
 */
#include "ViewFrameTool.h"

#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "ViewLevelGlyph.h"
#include "WindowCursors.h"

ViewFrameTool::ViewFrameTool(ViewLevelGlyph* target) : target_(target) { set_cursor(shared_cursor(8)); }

void ViewFrameTool::press(GraphicEvent& e) {
    press_point_ = e.position;
    drag_offset_ = Vector2();
    if (target_ != nullptr) target_->set_selected(true);
}

void ViewFrameTool::drag(GraphicEvent& e) {
    drag_offset_ = e.position - press_point_;
    if (GraphicCanvas* c = GraphicEvent::canvas_of(e)) c->damage();
    if (target_ != nullptr) target_->follow_frame(offset_position(drag_offset_));
}

void ViewFrameTool::release(GraphicEvent& e) {
    drag(e);
    if (target_ != nullptr) target_->end_frame_drag();
}
