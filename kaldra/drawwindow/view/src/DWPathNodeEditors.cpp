/*
 * Carries edits from the glyphs of path nodes to the nodes' tracks, and changes of the nodes back
 * to the glyphs. The base class holds the path editor, the column watcher and the glyph, while the
 * camera, transform and translate editors make the fitting glyph and the first two add turning and
 * scaling. Moves, turns and scales run between begin_edit() and end_edit(), and are dropped when
 * begin_edit() returns true. Angles are handled in radians but written to their tracks in degrees.
 */
#include "DWPathNodeEditors.h"

#include <cmath>

#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "DWEditorColumnWatcher.h"
#include "DWGlyphScene.h"
#include "DWPathEditor.h"
#include "DWCameraPathGlyph.h"
#include "DWPathNodeGlyph.h"
#include "DWTransformPathGlyph.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"
#include "XSNode.h"

namespace {
// Turns radians into degrees: an angle of pi / 2 becomes 90.
constexpr double kDegrees = 180 / 3.141592653589793;
}  // namespace

DWPathNodeEditor::DWPathNodeEditor(DWEditorHost* scene, CNode* node)
    : DWNodeEditor(scene), node_(node), path_editor_(std::make_unique<DWPathEditor>(scene, this)) {}

// The watcher goes first: it holds the path watcher, which detaches the path editor.
DWPathNodeEditor::~DWPathNodeEditor() {
    // The glyph holds a plain pointer to this editor, so it has to let go before the editor is
    // destroyed.
    if (glyph_ != nullptr) glyph_->forget_editor();
    watcher_.reset();
}

// Called from the subclass constructors with the track number the watcher is to use. A node that
// is not an XSNode, or has no column, gets no watcher.
void DWPathNodeEditor::watch(int move_track) {
    auto* xs = dynamic_cast<XSNode*>(node_);
    if (xs != nullptr && xs->column() != nullptr)
        watcher_ = std::make_unique<DWEditorColumnWatcher>(xs->column(), this, move_track);
}

MoveColumn* DWPathNodeEditor::move_column() const { return path_editor_->move_column(); }

void DWPathNodeEditor::refresh() {
    // A refresh asked for while an edit is running is dropped, so the glyph is not rebuilt in the
    // middle of it.
    if (active()) return;
    begin_edit();
    notify(kUpdate);
    end_edit();
}

DWGlyph* DWPathNodeEditor::glyph() {
    // Made at the first request and not in the constructor, where the subclass's make_glyph()
    // could not be reached yet.
    if (glyph_ == nullptr) glyph_ = make_glyph();
    return glyph_;
}

void DWPathNodeEditor::notify(int event) {
    // Events that come before the glyph is made are dropped.
    if (glyph_ == nullptr) return;
    switch (event) {
        case kUpdate: glyph_->update(); break;
        case kPathPositionChanged: glyph_->path_position_changed(); break;
        case kShowPath: glyph_->show_path(); break;
        case kHidePath: glyph_->hide_path(); break;
        default: break;
    }
}

Vector2 DWPathNodeEditor::path_position() { return path_editor_->position(inq_frame()); }

bool DWPathNodeEditor::move_node(const Vector2& from, const Vector2& to, bool commit) {
    // The early return skips end_edit(): only the call that opened the edit may close it.
    if (begin_edit()) return false;
    const bool done = path_editor_->set_node_position(inq_frame(), from, to, commit);
    end_edit();
    return done;
}

bool DWPathNodeEditor::uses_path() const { return path_editor_->uses_path(); }

SquidgeSet* DWPathNodeEditor::path_squidges() const { return path_editor_->squidges(); }

// Camera.

DWPathNodeGlyph* DWCameraEditor::make_glyph() { return new DWCameraPathGlyph(this); }

DWCameraEditor::DWCameraEditor(DWEditorHost* scene, CNodeCamera* node) : DWPathNodeEditor(scene, node), camera_(node) {
    watch(5);
}

void DWCameraEditor::rotate_by(double delta) {
    // The null test stands before begin_edit(), so that leaving here cannot keep an edit open.
    if (camera_ == nullptr || begin_edit()) return;
    const double old = camera_->angle_at(inq_frame());
    write_value(camera_->angle_track(), old * kDegrees, (old + delta) * kDegrees, true, "nodeedit/UndoRotate");
    end_edit();
}

void DWCameraEditor::scale_by(double factor) {
    if (camera_ == nullptr || begin_edit()) return;
    const double old = camera_->width_at(inq_frame());
    // The factor multiplies the width at the current frame: a width of 200 and a factor of 1.5
    // write 300.
    write_value(camera_->size_track(), old, old * factor, true, "nodeedit/UndoScale");
    end_edit();
}

// The camera keys its turn and size once, at the end of the gesture.
void DWCameraEditor::gesture_turn(double delta, bool commit) {
    if (commit) rotate_by(delta);
}

void DWCameraEditor::gesture_scale(double factor, bool commit) {
    if (commit) scale_by(factor);
}

// Transform.

DWPathNodeGlyph* DWTransformEditor::make_glyph() { return new DWTransformPathGlyph(this); }

DWTransformEditor::DWTransformEditor(DWEditorHost* scene, CNodeTransform* node)
    : DWPathNodeEditor(scene, node), transform_(node) {
    watch(6);
}

Vector2 DWTransformEditor::pivot() {
    if (transform_ == nullptr) return Vector2(0, 0);
    const int f = inq_frame();
    // The centre is stored relative to the move offset: an offset of (100, 0) and a centre of (20,
    // 30) put the pivot at (120, 30).
    return transform_->move_offset_at(f) + transform_->center_at(f);
}

void DWTransformEditor::set_center(const Vector2& center) {
    // Infinite or undefined coordinates must not reach the keys of the centre track.
    if (transform_ == nullptr || !std::isfinite(center.x) || !std::isfinite(center.y)) return;
    const int f = inq_frame();
    edit_numeric_key_pair(transform_->center_track(), f, transform_->center_at(f), center, true, "");
}

void DWTransformEditor::move_center(const Vector2& point) {
    if (transform_ == nullptr) return;
    const int f = inq_frame();
    if (uses_path()) {
        // The centre alone, in the node's own coordinates; the path stays.
        Matrix44 back = transform_->transform_at(f);
        // A matrix without an inverse, as with a scale of zero, leaves the centre alone and
        // records no step.
        if (!back.invert()) return;
        set_center(project_point(back, point));
    } else {
        // Undoes the sum in pivot(): the point (150, 40) with an offset of (100, 0) gives the
        // centre (50, 40).
        set_center(point - transform_->move_offset_at(f));
    }
    commit_step("nodeedit/UndoMoveCenter");
}

double DWTransformEditor::rotation() { return transform_ != nullptr ? transform_->angle_at(inq_frame()) : 0.0; }

void DWTransformEditor::set_rotation(double old_angle, double new_angle, bool commit) {
    if (transform_ == nullptr || begin_edit()) return;
    write_value(transform_->angle_track(), old_angle * kDegrees, new_angle * kDegrees, commit, "nodeedit/UndoRotate");
    end_edit();
}

double DWTransformEditor::scale() { return transform_ != nullptr ? transform_->scale_at(inq_frame()) : 1.0; }

void DWTransformEditor::set_scale(double old_scale, double new_scale, bool commit) {
    if (transform_ == nullptr || begin_edit()) return;
    write_value(transform_->scale_track(), old_scale, new_scale, commit, "nodeedit/UndoScale");
    end_edit();
}

// Has to run before the first gesture_turn() or gesture_scale(), which count from the values kept
// here. From a scale of 2, factors of 1.5 and then 1.2 give 3 and then 2.4, not 3.6.
void DWTransformEditor::begin_gesture() {
    start_angle_ = rotation();
    start_scale_ = scale();
}

void DWTransformEditor::gesture_turn(double delta, bool commit) {
    set_rotation(start_angle_, start_angle_ + delta, commit);
}

void DWTransformEditor::gesture_scale(double factor, bool commit) {
    set_scale(start_scale_, start_scale_ * factor, commit);
}

// Translate.

DWPathNodeGlyph* DWTranslateEditor::make_glyph() { return new DWTranslatePathGlyph(this); }

DWTranslateEditor::DWTranslateEditor(DWEditorHost* scene, CNodeTranslate* node) : DWPathNodeEditor(scene, node) {
    watch(-1);
}
