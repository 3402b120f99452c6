/*
 * Draws and drags the handles that move, scale and rotate a node. The three classes work alike:
 * the start value comes from the editor, drag_matrix_hook() sends it a trial value,
 * drag_point_hook() commits the final one and makes it the next start, and feedback_hook()
 * outlines the box where the drag would put it. Trial values are worked out from the stored start
 * and not from the last trial, so they do not pile up.
 */
#include "DWHandleGlyphs.h"

#include <cmath>

#include "DWTransformEditors.h"
#include "GlyphPainter.h"

namespace {
// The corners run round the rectangle in order, so cyan_outline() can join neighbours without
// crossing the box.
void corners_of(const BoundRect& b, Vector2 (&c)[4]) {
    const QORRectangle& r = b.rect();
    c[0] = Vector2(r.min_x(), r.min_y());
    c[1] = Vector2(r.max_x(), r.min_y());
    c[2] = Vector2(r.max_x(), r.max_y());
    c[3] = Vector2(r.min_x(), r.max_y());
}

void ghost(GlyphPainter* painter, const BoundRect& b) {
    if (painter == nullptr) return;
    painter->set_colour(QORColour(0.8, 0.8, 0.8));
    painter->stroke_rect(b.rect());
}

// Takes four points instead of a rectangle because a rotated box no longer lies along the axes.
void cyan_outline(GlyphPainter* painter, const Vector2 (&c)[4]) {
    if (painter == nullptr) return;
    painter->set_colour(QORColour(0, 0.8, 0.8));
    painter->move_to(c[0]);
    for (int i = 1; i < 4; ++i) painter->line_to(c[i]);
    painter->close_path();
    painter->stroke_path();
}
}  // namespace

// Translation.

DWAxisTranslateGlyph::DWAxisTranslateGlyph(DWAxisTranslateEditor* editor, DWGlyphScene* scene, CNode* node)
    : DWNodeGlyph(node, scene, true), editor_(editor) {
    set_has_box(true);
    if (editor_ != nullptr) origin_ = editor_->origin();
    update_bounds();
}

void DWAxisTranslateGlyph::compute_bounds() {
    // Glyphs and editors are being taken down at this point, so no box is worked out from them.
    if (scene_destroying()) return;
    if (editor_ != nullptr) origin_ = editor_->origin();
    DWNodeGlyph::compute_bounds();
}

// Cancels the shift across the handle's axis: a drag of (30, 12) becomes (30, 0) for kEastWest and
// (0, 12) for any other kind.
Matrix44 DWAxisTranslateGlyph::constrained(const Matrix44& drag) const {
    Matrix44 m = drag;
    if (editor_ != nullptr && editor_->kind() == DWAxisTranslateEditor::kEastWest) {
        m.elem(1, 3) = 0;
    } else {
        m.elem(0, 3) = 0;
    }
    return m;
}

void DWAxisTranslateGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (editor_ == nullptr || box().is_empty()) return;
    moved_ = project_point(constrained(drag), origin_);
    editor_->apply_move(false, origin_, moved_);
    mark_for_update();
}

void DWAxisTranslateGlyph::drag_point_hook(const Matrix44& drag) {
    if (editor_ == nullptr || box().is_empty()) return;
    // The drag is not constrained here; DWAxisTranslateNodeEditor::apply_move() writes just the
    // coordinate along its own axis.
    const Vector2 to = project_point(drag, origin_);
    editor_->apply_move(true, origin_, to);
    origin_ = to;
    update_bounds();
    changed(0);
}

void DWAxisTranslateGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (!shows_box() || box().is_empty()) return;
    if (mode == 1 || drag == nullptr) {
        ghost(painter, box());
        return;
    }
    const Matrix44 m = constrained(*drag);
    Vector2 c[4];
    corners_of(box(), c);
    for (Vector2& p : c) p = project_point(m, p);
    cyan_outline(painter, c);
}

void DWAxisTranslateGlyph::frames_changed(int first, int last) {
    // Column changes are ignored during the glyph's own edit, because rereading the origin would
    // shift the start of the drag under way.
    if (editor_ != nullptr && editor_->active()) return;
    if (editor_ != nullptr) origin_ = editor_->origin();
    DWNodeGlyph::frames_changed(first, last);
}

// Scale.

DWScaleGlyph::DWScaleGlyph(DWScaleEditor* editor, DWGlyphScene* scene, CNode* node)
    : DWTransformableGlyph(node, scene, true), editor_(editor) {
    set_has_box(true);
    if (editor_ != nullptr) start_scale_ = new_scale_ = editor_->scale_value();
    update_bounds();
}

void DWScaleGlyph::compute_bounds() {
    if (scene_destroying()) return;
    if (editor_ != nullptr) start_scale_ = editor_->scale_value();
    DWTransformableGlyph::compute_bounds();
}

double DWScaleGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    // The picked point is kept because compute_scale() measures the drag from it.
    grab_ = p;
    return DWTransformableGlyph::pick_distance(p, mode, flags);
}

bool DWScaleGlyph::tool_directional() {
    return editor_ != nullptr && editor_->kind() == DWScaleEditor::kXYScale;
}

// Sets new_scale_ from start_scale_, using the tool's factors when the scale tool drives the drag
// and the pointer's distance otherwise. It reads editor_ unchecked, so callers test it first.
void DWScaleGlyph::compute_scale(const Matrix44& drag) {
    if (tool_mode == kToolScale) {
        new_scale_ = Vector2(tool_scale.x * start_scale_.x, tool_scale.y * start_scale_.y);
    } else {
        const Vector2 p = project_point(drag, grab_);
        const double from = grab_.x * grab_.x + grab_.y * grab_.y;
        // The ratio of the squared distances from the pivot.
        const double r = from > 0 ? (p.x * p.x + p.y * p.y) / from : 1.0;
        // Dragging from 10 to 20 units away gives 400 / 100, so a start scale of 1 becomes 4. A
        // grab exactly on the pivot has no ratio and keeps the scale.
        new_scale_ = Vector2(start_scale_.x * r, start_scale_.y * r);
    }
    const int kind = editor_->kind();
    // A one-axis kind holds the other factor at 1, as DWScaleNodeEditor::scale_value() does.
    if (kind == DWScaleEditor::kXScale) new_scale_.y = 1.0;
    if (kind == DWScaleEditor::kYScale) new_scale_.x = 1.0;
}

void DWScaleGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (editor_ == nullptr || box().is_empty()) return;
    compute_scale(drag);
    editor_->apply_scale(false, start_scale_, new_scale_);
    mark_for_update();
}

void DWScaleGlyph::drag_point_hook(const Matrix44& drag) {
    if (editor_ == nullptr || box().is_empty()) return;
    compute_scale(drag);
    editor_->apply_scale(true, start_scale_, new_scale_);
    // Follows the commit, which needs both the old and the new value.
    start_scale_ = new_scale_;
    update_bounds();
    changed(0);
}

void DWScaleGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (!shows_box() || box().is_empty()) return;
    if (mode == 1 || drag == nullptr) {
        ghost(painter, box());
        return;
    }
    // The box already shows the start scale, so only the ratio is applied: going from 2 to 3
    // stretches by 1.5, and a corner 40 from the pivot moves to 60. A start of zero has no ratio
    // and leaves that axis as it is.
    const double sx = start_scale_.x != 0 ? new_scale_.x / start_scale_.x : 1.0;
    const double sy = start_scale_.y != 0 ? new_scale_.y / start_scale_.y : 1.0;
    const Vector2 pivot = tool_pivot();
    Vector2 c[4];
    corners_of(box(), c);
    for (Vector2& p : c) p = Vector2(pivot.x + (p.x - pivot.x) * sx, pivot.y + (p.y - pivot.y) * sy);
    cyan_outline(painter, c);
}

void DWScaleGlyph::frames_changed(int first, int last) {
    if (editor_ != nullptr && editor_->active()) return;
    if (editor_ != nullptr) start_scale_ = editor_->scale_value();
    DWTransformableGlyph::frames_changed(first, last);
}

// Rotation.

DWRotateGlyph::DWRotateGlyph(DWRotateEditor* editor, DWGlyphScene* scene, CNode* node)
    : DWTransformableGlyph(node, scene, true), editor_(editor) {
    set_has_box(true);
    if (editor_ != nullptr) start_angle_ = new_angle_ = editor_->angle();
    update_bounds();
}

double DWRotateGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    grab_ = p;
    return DWTransformableGlyph::pick_distance(p, mode, flags);
}

// The rotate tool supplies the turn directly. Otherwise it is the angle of the dragged point less
// that of the grabbed one: a grab at (1, 0) dragged to (0, 1) adds pi / 2 to start_angle_.
void DWRotateGlyph::compute_angle(const Matrix44& drag) {
    if (tool_mode == kToolRotate) {
        new_angle_ = start_angle_ + tool_angle;
        return;
    }
    Vector2 p = project_point(drag, grab_);
    p.normalise();
    // The grab angle is kept between calls and worked out again only when the grabbed point has
    // changed.
    if (!grab_angle_known_ || angle_grab_.x != grab_.x || angle_grab_.y != grab_.y) {
        Vector2 g = grab_;
        g.normalise();
        grab_angle_ = std::atan2(g.y, g.x);
        angle_grab_ = grab_;
        grab_angle_known_ = true;
    }
    new_angle_ = std::atan2(p.y, p.x) + start_angle_ - grab_angle_;
}

void DWRotateGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (editor_ == nullptr || box().is_empty()) return;
    compute_angle(drag);
    editor_->set_angle(false, start_angle_, new_angle_);
    mark_for_update();
}

void DWRotateGlyph::drag_point_hook(const Matrix44& drag) {
    if (editor_ == nullptr || box().is_empty()) return;
    compute_angle(drag);
    editor_->set_angle(true, start_angle_, new_angle_);
    start_angle_ = new_angle_;
    update_bounds();
    changed(0);
}

void DWRotateGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (!shows_box() || box().is_empty()) return;
    if (mode == 1 || drag == nullptr) {
        ghost(painter, box());
        return;
    }
    // Only the turn since the start is drawn, because the box already stands at start_angle_.
    const double turn = new_angle_ - start_angle_;
    const Vector2 pivot = tool_pivot();
    Vector2 c[4];
    corners_of(box(), c);
    for (Vector2& p : c) p = pivot + (p - pivot).rotated(turn);
    cyan_outline(painter, c);
}

void DWRotateGlyph::frames_changed(int first, int last) {
    // As with the other handles, start_angle_ must hold still until the edit in progress is over.
    if (editor_ != nullptr && editor_->active()) return;
    if (editor_ != nullptr) start_angle_ = editor_->angle();
    DWTransformableGlyph::frames_changed(first, last);
}
