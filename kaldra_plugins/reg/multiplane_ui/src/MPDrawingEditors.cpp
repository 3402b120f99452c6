/*
 * Turns drags on depth and camera nodes into numeric keys at the editor's current frame. The depth
 * handle fixes its starting ratio when a drag takes hold, writes a preview key on each usable step
 * and files the result on release. The camera handle only remembers the drag and writes on
 * release. Writes go through the editors, which give up when begin_edit returns true and otherwise
 * close the edit with end_edit.
 */
#include "MPDrawingEditors.h"

#include <cmath>

#include "MultiplaneNodes.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"

namespace {
constexpr double kPi = 3.141592653589793;
}  // namespace

CNodeMPCamera* camera_on_path(const std::vector<CNode*>& path) {
    // Searches from the end, so the last camera on the path wins. Entries 0 and 1 are not looked
    // at, and a path of fewer than three nodes gives null.
    for (int i = static_cast<int>(path.size()) - 1; i >= 2; --i) {
        if (auto* camera = dynamic_cast<CNodeMPCamera*>(path[static_cast<size_t>(i)])) return camera;
    }
    return nullptr;
}

// ---- depth ----

void MPDepthEditor::write_depth(double old_value, double new_value, bool file) {
    if (begin_edit()) return;
    set_numeric_key_undoable(node_.depth_track(), inq_frame(), old_value, new_value, file,
                             file ? "multiplane/UndoDepth" : "");
    end_edit();
}

MPDepthHandle::MPDepthHandle(MPDepthEditor& editor, CNodeMPCamera* camera) : editor_(editor), camera_(camera) {
    depth_ = editor_.node().depth_at(editor_.inq_frame());
}

bool MPDepthHandle::active() const {
    // The comparison is strict: a node at the camera's own depth is not active.
    return camera_ == nullptr || camera_->depth_at(editor_.inq_frame()) < editor_.node().depth_at(editor_.inq_frame());
}

void MPDepthHandle::press(const Vector2& point) {
    press_ = point;
    // A negative t_ means the drag has not taken hold yet. depth_ is read here and stays the old
    // value of each write until release.
    t_ = -1;
    scale_ = 1;
    depth_ = editor_.node().depth_at(editor_.inq_frame());
}

bool MPDepthHandle::depth_for(const Matrix44& drag, double& out) {
    if (camera_ == nullptr) return false;
    const Vector2 carried = project_point(drag, press_);
    // Size is judged by distance from the origin, before and after the drag.
    const double from = std::hypot(press_.x, press_.y), to = std::hypot(carried.x, carried.y);
    // A point carried onto the origin (or pressed there) gives no size ratio.
    if (!(to > 1e-12) || !(from > 1e-12) || !std::isfinite(to)) return false;
    const int f = editor_.inq_frame();
    if (t_ < 0) {
        camera_depth_ = camera_->depth_at(f);
        true_size_depth_ = camera_->true_size_depth_at(f);
        const double span = true_size_depth_ - camera_depth_;
        if (!(std::fabs(span) > 1e-12)) return false;
        t_ = (depth_ - camera_depth_) / span;
        anchor_ = Vector2(-camera_->east_at(f), -camera_->north_at(f));
    }
    scale_ = from / to;
    // Scales the distance to the camera by the inverse of the size change. With the camera at 100,
    // true size at 500 and a depth of 300, t_ is 0.5; a point dragged from distance 10 to 20 gives
    // scale 0.5 and a depth of 100 + 400 * 0.5 * 0.5 = 200.
    out = camera_depth_ + (true_size_depth_ - camera_depth_) * scale_ * t_;
    return std::isfinite(out);
}

bool MPDepthHandle::drag_step(const Matrix44& drag) {
    double next = 0;
    if (!depth_for(drag, next)) return false;
    editor_.write_depth(depth_, next, false);
    return true;
}

bool MPDepthHandle::release(const Matrix44& drag) {
    double final_depth = 0;
    // A press without a drag step leaves t_ at -1, so a plain click files nothing.
    const bool took_hold = t_ >= 0 && depth_for(drag, final_depth);
    if (took_hold) {
        editor_.write_depth(depth_, final_depth, true);
        depth_ = final_depth;
    }
    t_ = -1;
    scale_ = 1;
    return took_hold;
}

// ---- camera ----

void MPCameraEditor::write_rotation(double delta) {
    if (begin_edit()) return;
    NumericSubColumn* angle = node_.angle_track();
    const double stored = angle != nullptr ? angle->value(0, inq_frame()) : 0.0;
    // The delta is in radians and the track in degrees: a stored 30 with a delta of kPi / 2
    // becomes 120.
    set_numeric_key_undoable(angle, inq_frame(), stored, stored + delta * 180.0 / kPi, true, "multiplane/UndoRotate");
    end_edit();
}

void MPCameraEditor::write_position(const Vector2& position) {
    if (begin_edit()) return;
    const int f = inq_frame();
    // Both keys are written inside one edit, and only the second carries the undo name.
    set_numeric_key_undoable(node_.east_track(), f, node_.east_at(f), position.x, true, "");
    set_numeric_key_undoable(node_.north_track(), f, node_.north_at(f), position.y, true,
                             "multiplane/UndoCameraTranslate");
    end_edit();
}

MPCameraHandle::MPCameraHandle(MPCameraEditor& editor) : editor_(editor) { update_from_node(); }

void MPCameraHandle::update_from_node() {
    const int f = editor_.inq_frame();
    position_ = Vector2(editor_.node().east_at(f), editor_.node().north_at(f));
}

void MPCameraHandle::compute_bounds(const std::vector<Layer>& layers) {
    const int f = editor_.inq_frame();
    const double camera_depth = editor_.node().depth_at(f);
    const Matrix44 camera = editor_.node().camera_transform_at(f);
    empty_ = true;
    for (const Layer& l : layers) {
        // Layers at the camera's depth or nearer are left out.
        if (!(camera_depth < l.depth)) continue;
        Matrix44 at_depth;
        at_depth.elem(2, 3) = l.depth;
        const QORRectangle seen = transform_rect(multiply(camera, at_depth), l.rect);
        // The first visible layer replaces the bounds, so none of an earlier result is kept. With
        // no visible layer bounds_ is left as it was, and empty_ must be checked before using it.
        bounds_ = empty_ ? seen : bounds_.united(seen);
        empty_ = false;
    }
}

void MPCameraHandle::press(Mode mode) {
    mode_ = mode;
    moved_ = false;
    rotation_ = 0;
}

// Only the angle is kept; the node stays unchanged until release, unlike the depth handle, which
// writes as it goes.
void MPCameraHandle::drag_step(const Matrix44&, double rotation) {
    moved_ = true;
    rotation_ = rotation;
}

void MPCameraHandle::release(const Matrix44& drag) {
    if (mode_ == kRotate) {
        editor_.write_rotation(rotation_);
    } else if (mode_ == kTranslate && moved_) {
        // Carries the position last read by update_from_node, so that must have run for the
        // current frame before the drag.
        position_ = project_point(drag, position_);
        editor_.write_position(position_);
    }
    moved_ = false;
}

void multiplane_register_editors() {
    static const bool done = [] {
        register_dw_node_editor(
            [](DWEditorHost* host, CNode* node) -> DWNodeEditor* {
                auto* depth = dynamic_cast<CNodeDepth*>(node);
                return depth != nullptr && host != nullptr ? new MPDepthEditor(*host, *depth) : nullptr;
            },
            "CNodeDepth");
        register_dw_node_editor(
            [](DWEditorHost* host, CNode* node) -> DWNodeEditor* {
                auto* camera = dynamic_cast<CNodeMPCamera*>(node);
                return camera != nullptr && host != nullptr ? new MPCameraEditor(*host, *camera) : nullptr;
            },
            "CNodeMPCamera");
        return true;
    }();
    (void)done;
}
