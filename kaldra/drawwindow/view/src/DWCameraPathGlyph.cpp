/*
 * Draws, picks and drags the handle of a camera editor's path node. Picking compares the node
 * position with whatever the base class finds and records the winner in position_grabbed_. The
 * drag feedback and the finished drag both read that flag, so a pick has to come before them.
 * Scale and rotate tools ignore the flag and act on the editor directly.
 */
#include "DWCameraPathGlyph.h"

#include "DWCameraGlyph.h"
#include "DWGlyphColours.h"
#include "DWPathNodeEditors.h"
#include "GlyphMatrix.h"

DWCameraPathGlyph::DWCameraPathGlyph(DWCameraEditor* editor) : DWPathNodeGlyph(editor, true), editor_(editor) { build(); }

DWCameraPathGlyph::~DWCameraPathGlyph() { take_down(); }

DWPathNodeEditor* DWCameraPathGlyph::editor() { return editor_; }
QORColour DWCameraPathGlyph::selected_colour() { return DWGlyphColours::instance().camera_path_selected(); }
QORColour DWCameraPathGlyph::unselected_colour() { return DWGlyphColours::instance().camera_path_unselected(); }

void DWCameraPathGlyph::draw(GlyphPainter* painter) {
    DWPathNodeGlyph::draw(painter);
    if (shows_box() && is_selected()) draw_handle(painter, node_position(), QORColour(0, 0, 0));
}

double DWCameraPathGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    const double d = (p - node_position()).length_squared();
    // Cleared again only when the base class is strictly nearer. With 4 here and 1 from the base,
    // the flag ends false and 1 is returned; a negative base result or a tie keeps the node
    // position.
    position_grabbed_ = !uses_path();
    const double r = DWPathNodeGlyph::pick_distance(p, mode, flags);
    if (r < 0 || r >= d) return d;
    position_grabbed_ = false;
    return r;
}

void DWCameraPathGlyph::drag_point_hook(const Matrix44& drag) {
    DWPathNodeGlyph::drag_point_hook(drag);
    if (editor_ == nullptr) return;
    if (tool_mode == kToolScale) {
        editor_->scale_by(tool_scale.x);
    } else if (tool_mode == kToolRotate) {
        editor_->rotate_by(tool_angle);
    } else if (position_grabbed_ && !uses_path()) {
        const Vector2 from = node_position();
        editor_->move_node(from, project_point(drag, from), true);
    } else {
        return;
    }
    request_update();
    changed(0);
}

void DWCameraPathGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    DWPathNodeGlyph::feedback_hook(painter, drag, mode);
    const Vector2 at = node_position();
    if (drag == nullptr) {
        draw_handle(painter, at, QORColour(0.5, 0.5, 0.5));
        return;
    }
    const bool tool = tool_mode == kToolScale || tool_mode == kToolRotate;
    if (!tool && !(position_grabbed_ && !uses_path())) return;
    draw_handle(painter, project_point(*drag, at), QORColour(0, 0, 0));
    DWCameraGlyph* camera = editor_ != nullptr ? editor_->inq_camera_glyph() : nullptr;
    Matrix44 back;
    if (camera == nullptr || !inverse_of(node_matrix(), back, kGlyphInvertFailed)) return;
    // The inverse takes the node's own placement out of the drag before the camera is drawn with
    // it. If the matrix cannot be inverted, only the handle is shown.
    const Matrix44 m = multiply(*drag, back);
    camera->draw_camera(painter, &m);
}
