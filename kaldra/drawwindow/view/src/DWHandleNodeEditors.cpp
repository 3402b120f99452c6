/*
 * Connects the move, scale and rotate handles to the value tracks of affine nodes. Each editor
 * makes its handle glyph, reads the value at the current frame for it, and writes the dragged
 * value back. Writes run between begin_edit() and end_edit(), with commit telling the final value
 * from a trial one.
 */
#include "DWHandleNodeEditors.h"

#include "CNodeAffineNodes.h"
#include "DWGlyphScene.h"
#include "DWHandleGlyphs.h"
#include "NumericSubColumn.h"

namespace {
// The handle works in radians but the angle track is written in degrees: a quarter turn, about
// 1.5708, is stored as 90.
constexpr double kDegrees = 180 / 3.141592653589793;

// Null when the host is not a DWGlyphScene; the handle glyph is then made without a scene.
DWGlyphScene* glyph_scene(DWEditorHost* host) { return dynamic_cast<DWGlyphScene*>(host); }

// Component 0 of the node's track of this number at the frame (0 without one).
double track_value(const CNodeAffineTransform* node, int number, int frame) {
    auto* t = node != nullptr ? dynamic_cast<NumericSubColumn*>(node->get_sub_column(number)) : nullptr;
    return t != nullptr ? t->value(0, frame) : 0.0;
}
}  // namespace

// Axis moves.

DWAxisTranslateNodeEditor::DWAxisTranslateNodeEditor(DWEditorHost* scene, CNodeAffineTransform* node, int kind)
    : DWAxisTranslateEditor(scene), node_(node), kind_(kind) {}

// Makes a new glyph on each call, and the caller owns it.
DWGlyph* DWAxisTranslateNodeEditor::glyph() { return new DWAxisTranslateGlyph(this, glyph_scene(scene()), node_); }

Vector2 DWAxisTranslateNodeEditor::origin() {
    // Both kinds keep their value in sub column 1, and kind_ only decides the axis: 25 reads as
    // (25, 0) or (0, 25).
    const double v = track_value(node_, 1, inq_frame());
    return kind_ == kEastWest ? Vector2(v, 0) : Vector2(0, v);
}

void DWAxisTranslateNodeEditor::apply_move(bool commit, const Vector2& old_origin, const Vector2& new_origin) {
    // A true result means the edit cannot start, so nothing is written and end_edit() is not
    // called.
    if (begin_edit()) return;
    const bool ew = kind_ == kEastWest;
    write_value(node_ != nullptr ? node_->get_sub_column(1) : nullptr, ew ? old_origin.x : old_origin.y,
                ew ? new_origin.x : new_origin.y, commit, ew ? "nodeedit/UndoEWMove" : "nodeedit/UndoNSMove");
    end_edit();
}

// Scales.

DWScaleNodeEditor::DWScaleNodeEditor(DWEditorHost* scene, CNodeAffineTransform* node, int kind)
    : DWScaleEditor(scene), node_(node), kind_(kind) {}

DWGlyph* DWScaleNodeEditor::glyph() { return new DWScaleGlyph(this, glyph_scene(scene()), node_); }

SubColumn* DWScaleNodeEditor::track(int number) const {
    return node_ != nullptr ? node_->get_sub_column(number) : nullptr;
}

Vector2 DWScaleNodeEditor::scale_value() {
    const int f = inq_frame();
    const double first = track_value(node_, 1, f);
    switch (kind_) {
        case kUniform: return Vector2(first, first);
        // The axis that a one-axis node leaves alone reads as 1, so multiplying by it changes
        // nothing.
        case kXScale: return Vector2(first, 1);
        case kYScale: return Vector2(1, first);
        case kXYScale: return Vector2(first, track_value(node_, 2, f));
        default: return Vector2(0, 0);
    }
}

void DWScaleNodeEditor::apply_scale(bool commit, const Vector2& old_scale, const Vector2& new_scale) {
    if (begin_edit()) return;
    switch (kind_) {
        case kUniform:
            // One track has to stand for both factors, and the scale tool may make them differ, so
            // the larger is stored: (1.5, 1.2) gives 1.5.
            write_value(track(1), old_scale.x, std::max(new_scale.x, new_scale.y), commit, "nodeedit/UndoScale");
            break;
        case kXScale: write_value(track(1), old_scale.x, new_scale.x, commit, "nodeedit/UndoXScale"); break;
        case kYScale: write_value(track(1), old_scale.y, new_scale.y, commit, "nodeedit/UndoYScale"); break;
        // The second write is skipped if the first fails, and the step is committed only when both
        // succeed and commit is set, so a trial drag files none.
        case kXYScale:
            // Both tracks are filed before the one commit that names the step.
            if (write_value(track(1), old_scale.x, new_scale.x, commit, "") &&
                write_value(track(2), old_scale.y, new_scale.y, commit, "") && commit)
                commit_step("nodeedit/UndoXYScale");
            break;
        default: break;
    }
    end_edit();
}

// Rotation.

DWRotateNodeEditor::DWRotateNodeEditor(DWEditorHost* scene, CNodeRotate* node) : DWRotateEditor(scene), node_(node) {}

DWGlyph* DWRotateNodeEditor::glyph() { return new DWRotateGlyph(this, glyph_scene(scene()), node_); }

double DWRotateNodeEditor::angle() { return node_ != nullptr ? node_->angle_at(inq_frame()) : 0.0; }

void DWRotateNodeEditor::set_angle(bool commit, double old_angle, double new_angle) {
    if (begin_edit()) return;
    write_value(node_ != nullptr ? node_->angle_track() : nullptr, old_angle * kDegrees, new_angle * kDegrees, commit,
                "nodeedit/UndoRotate");
    end_edit();
}
