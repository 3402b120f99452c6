/*
 * Shows a transform node's path together with a handle at its pivot, and turns drags into edits of
 * the node. Picking decides whether the pivot or the path was grabbed, and later drawing and
 * dragging rely on that choice. While a scale or rotate tool is active, the tool's factor or angle
 * is combined with the values read in the last bounds pass and passed to the editor, as a trial
 * during the drag and for good at its end.
 */
#include "DWTransformPathGlyph.h"

#include "DWGlyphColours.h"
#include "DWPathNodeEditors.h"

DWTransformPathGlyph::DWTransformPathGlyph(DWTransformEditor* editor) : DWPathNodeGlyph(editor, false), editor_(editor) { build(); }

DWTransformPathGlyph::~DWTransformPathGlyph() { take_down(); }

DWPathNodeEditor* DWTransformPathGlyph::editor() { return editor_; }
QORColour DWTransformPathGlyph::selected_colour() { return DWGlyphColours::instance().transform_path_selected(); }
QORColour DWTransformPathGlyph::unselected_colour() {
    return DWGlyphColours::instance().transform_path_unselected();
}

// The start values are read again on each bounds pass, so a drag begins from what the editor holds
// then.
void DWTransformPathGlyph::compute_bounds() {
    if (editor_ != nullptr) {
        pivot_ = editor_->pivot();
        start_scale_ = editor_->scale();
        start_angle_ = editor_->rotation();
    }
    DWPathNodeGlyph::compute_bounds();
}

void DWTransformPathGlyph::draw(GlyphPainter* painter) {
    if (shows_box() && is_selected())
        draw_handle(painter, pivot_, centre_grabbed_ ? QORColour(1, 0, 0) : QORColour(0, 0, 0));
    DWPathNodeGlyph::draw(painter);
}

// Distances are squared, and a tie goes to the pivot. With the pivot at 9 and the path at 16 the
// result is 9 and centre_grabbed_ stays true; with the path at 4 it is 4 and the flag is cleared.
double DWTransformPathGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    const double d = (p - pivot_).length_squared();
    centre_grabbed_ = true;
    const double r = DWPathNodeGlyph::pick_distance(p, mode, flags);
    if (r < 0 || r >= d) return d;
    centre_grabbed_ = false;
    return r;
}

void DWTransformPathGlyph::deselect() {
    centre_grabbed_ = false;
    DWPathNodeGlyph::deselect();
}

// The start values stay put during the drag, so each motion replaces the last instead of adding to
// it: start 2 with factors 1.5 then 1.6 gives 3 then 3.2.
void DWTransformPathGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (editor_ != nullptr && tool_mode == kToolScale) {
        new_scale_ = start_scale_ * tool_scale.x;
        editor_->set_scale(start_scale_, new_scale_, false);
        mark_for_update();
    } else if (editor_ != nullptr && tool_mode == kToolRotate) {
        new_angle_ = start_angle_ + tool_angle;
        editor_->set_rotation(start_angle_, new_angle_, false);
        mark_for_update();
    }
    if (!centre_grabbed_) DWPathNodeGlyph::drag_matrix_hook(drag);
}

void DWTransformPathGlyph::drag_point_hook(const Matrix44& drag) {
    if (editor_ == nullptr) return;
    if (tool_mode == kToolScale) {
        new_scale_ = start_scale_ * tool_scale.x;
        editor_->set_scale(start_scale_, new_scale_, true);
        // The committed value becomes the start of the next drag; otherwise a second drag would
        // begin from the old scale.
        start_scale_ = new_scale_;
    } else if (tool_mode == kToolRotate) {
        new_angle_ = start_angle_ + tool_angle;
        editor_->set_rotation(start_angle_, new_angle_, true);
        start_angle_ = new_angle_;
    } else if (!centre_grabbed_) {
        DWPathNodeGlyph::drag_point_hook(drag);
    } else {
        editor_->move_center(project_point(drag, pivot_));
    }
    update_bounds();
    changed(0);
}

void DWTransformPathGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (mode == 1) draw_handle(painter, pivot_, QORColour(0.5, 0.5, 0.5));
    if (tool_mode == kToolScale || tool_mode == kToolRotate) {
        const Matrix44 m = node_matrix();
        DWPathNodeGlyph::feedback_hook(painter, &m, mode);
    } else if (mode != 1 && centre_grabbed_) {
        if (drag != nullptr) draw_handle(painter, project_point(*drag, pivot_), QORColour(1, 0, 0));
    } else {
        DWPathNodeGlyph::feedback_hook(painter, drag, mode);
    }
}
