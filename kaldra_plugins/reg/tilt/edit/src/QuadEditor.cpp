/*
 * Turns corner and edge drags on a perspective node into values for its eight parameters.
 * update_from_node() reads the corners and old values at the window's frame; a drag moves a copy
 * of those corners, solves the homography and writes the decomposed parameters. Live drags write
 * without recording, and finish() records, commits and reloads. Angles are held in radians here
 * and written to the node in degrees.
 */
#include "QuadEditor.h"

#include <cmath>

#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"
#include "TiltNodes.h"

namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;
constexpr const char* kUndoPerspective = "perspective/UndoPerspective";

}  // namespace

PerspectiveEditor::PerspectiveEditor(DWEditorHost& host, CNodePerspective& node, const QORRectangle& reference)
    : DWShearEditor(&host, &node), node_(node), reference_(reference) {
    update_from_node();
}

void PerspectiveEditor::update_from_node() {
    const int f = inq_frame();
    const Matrix44 m = node_.perspective_at(f);
    const Vector2 corners[4] = {reference_.inq_min(), reference_.inq_max_x_min_y(), reference_.inq_max(),
                                reference_.inq_min_x_max_y()};
    // Reference corners carried through the node's matrix, in the order Quad expects.
    for (int i = 0; i < 4; ++i) corners_[static_cast<size_t>(i)] = project_point(m, corners[i]);
    const Vector2 offset = node_.offset_at(f), scale = node_.scale_at(f);
    old_.ew = offset.x;
    old_.ns = offset.y;
    old_.z_angle = node_.angle_degrees_at(f) * kDegree;
    old_.x_scale = scale.x;
    old_.y_scale = scale.y;
    old_.shear_factor = node_.shear_factor_at(f);
    x_angle_ = node_.x_angle_at(f) * kDegree;
    y_angle_ = node_.y_angle_at(f) * kDegree;
}

void PerspectiveEditor::select_corner(int i) {
    for (int& s : selected_) s = 0;
    // Wraps any index into 0 to 3, negative ones too: -1 gives ((-1) + 4) % 4 = 3.
    selected_[((i % 4) + 4) % 4] = 1;
}

void PerspectiveEditor::select_edge(int i) {
    select_corner(i);
    selected_[(((i + 1) % 4) + 4) % 4] = 1;
}

bool PerspectiveEditor::move_corners(Quad& corners, const Matrix44& drag, bool whole) const {
    int count = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!whole && selected_[i] == 0) continue;
        corners[i] = project_point(drag, corners[i]);
        ++count;
    }
    if (whole) return true;
    // One or two moved corners must leave the diagonals crossing; with nothing selected the
    // corners pass unchanged.
    return count == 0 || count > 2 || diagonals_cross(corners);
}

bool PerspectiveEditor::drag_matrix(const Quad& corners, bool record) {
    Matrix44 n;
    if (!solve_matrix(reference_, corners, n)) return false;
    const PerspectiveParameters p = matrix_to_parameters(n);
    // All eight values are checked before the first write, so a refused shape leaves the node
    // untouched.
    for (double v : {p.ew, p.ns, p.x_angle, p.y_angle, p.z_angle, p.x_scale, p.y_scale, p.shear_factor})
        if (!std::isfinite(v)) return false;
    set_x_angle(x_angle_, p.x_angle, record);
    set_y_angle(y_angle_, p.y_angle, record);
    set_parameter(3, old_.z_angle / kDegree, p.z_angle / kDegree, record);
    set_parameter(1, old_.ew, p.ew, record);
    set_parameter(2, old_.ns, p.ns, record);
    set_parameter(4, old_.x_scale, p.x_scale, record);
    set_parameter(5, old_.y_scale, p.y_scale, record);
    // The factor is minus the tangent of the shear angle, so the angle is recovered with the sign
    // turned: a factor of -1 is written as 45 degrees.
    set_parameter(6, -std::atan(old_.shear_factor) / kDegree, -std::atan(p.shear_factor) / kDegree, record);
    return true;
}

bool PerspectiveEditor::drag(const Matrix44& drag, bool whole) {
    // Starts from the corners of the last update and never stores the result, so each drag matrix
    // is measured from the start of the drag, not from the previous move.
    Quad moved = corners_;
    return move_corners(moved, drag, whole) && drag_matrix(moved, false);
}

bool PerspectiveEditor::finish(const Matrix44& drag, bool whole) {
    Quad moved = corners_;
    // The old values still date from the last update, so the recorded step spans the whole drag.
    const bool applied = move_corners(moved, drag, whole) && drag_matrix(moved, true);
    if (applied) scene()->commit(kUndoPerspective);
    // Reloaded on refusal as well, so the next drag starts from what the node now holds.
    update_from_node();
    return applied;
}

void PerspectiveEditor::set_x_angle(double old_value, double new_value, bool record) {
    set_parameter(7, old_value / kDegree, new_value / kDegree, record);
}

void PerspectiveEditor::set_y_angle(double old_value, double new_value, bool record) {
    set_parameter(8, old_value / kDegree, new_value / kDegree, record);
}

void PerspectiveEditor::set_parameter(int number, double old_value, double new_value, bool record) {
    // True means an edit is already open, so a write that leads back here is dropped instead of
    // nesting.
    if (begin_edit()) return;
    set_numeric_key_undoable(node_.get_sub_column(number), inq_frame(), old_value, new_value, record, "");
    end_edit();
}

void perspective_register_ui() {
    static const bool done = [] {
        // The rectangle the node transforms is the scene's camera frame.
        register_dw_node_editor(
            [](DWEditorHost* host, CNode* node) -> DWNodeEditor* {
                auto* perspective = dynamic_cast<CNodePerspective*>(node);
                return perspective != nullptr && host != nullptr
                           ? new PerspectiveEditor(*host, *perspective, host->camera_rect())
                           : nullptr;
            },
            "CNodePerspective");
        return true;
    }();
    (void)done;
}
