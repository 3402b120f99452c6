/*
 * Scales or rotates the selected transformable glyph about its pivot as the pointer is dragged. A
 * press picks the target, takes a private copy of its canvas path and fixes the pivot in canvas
 * coordinates. Each motion after the first compares the pointer with the press position, builds a
 * canvas matrix, converts it to the glyph's own coordinates and drags the copy with it. The factor
 * or angle is also left on the target before the drag call, since glyph hooks read it there.
 * Release commits the last step and clears the target's tool mode.
 */
#include "DWTransformTool.h"

#include <cmath>

#include "DWTransformableGlyph.h"
#include "GlyphCanvas.h"
#include "GlyphLists.h"
#include "GlyphToolkit.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "WindowCursors.h"

namespace {
// Compared with squared distances, so it stands for about 5.1 units.
constexpr double kTolerance = 26.0;  // the glyph canvas's pick tolerance, squared
constexpr double kPi = 3.14159265358979323846;
// Below this a start or pointer distance from the pivot has no direction or ratio.
constexpr double kNoLength = 1e-12;

// With a unit vector as b, the absolute value is the distance of a from the line along b, which
// the snapping tests use.
double cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
double dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
}  // namespace

DWTransformTool::DWTransformTool(GlyphToolkit* toolkit, bool rotate) : GlyphTool(toolkit), rotate_(rotate) {
    set_cursor(shared_cursor(rotate ? 2 : 3));
}

DWTransformTool::~DWTransformTool() = default;

// Snapping is on unless right Alt is held, as told by either the event or the keyboard state.
bool DWTransformTool::snapping_on(const GraphicEvent& e) const {
    const int held = e.modifiers | keyboard_state().held();
    return (held & held_keys::kRightAlt) == 0;
}

// Drops the state of any earlier drag before it looks for a target, so with no fitting glyph
// target_ and drag_copy_ are both null and the drag handlers do nothing. The loop does not stop at
// a match: with several fitting glyphs in the selection the last one is used.
void DWTransformTool::select_target() {
    drag_copy_.reset();
    target_ = nullptr;
    snapped_ = false;
    first_motion_ = true;
    button_down_ = false;
    GlyphInstancePtrEDList* selection = inq_toolkit() != nullptr ? inq_toolkit()->inq_selection() : nullptr;
    if (selection != nullptr)
        for (GlyphCanvas* entry : *selection) {
            auto* root = entry != nullptr ? dynamic_cast<DWTransformableGlyph*>(entry->inq_current()) : nullptr;
            if (root == nullptr || root->inq_type() != DWTransformableGlyph::kTransformableKind) continue;
            if (rotate_ ? !root->tool_rotatable() : !root->tool_scalable()) continue;
            drag_copy_ = std::make_unique<GlyphCanvas>(*entry);
            target_ = root;
            // The pivot in canvas coordinates, as the pointer positions are.
            pivot_ = project_point(drag_copy_->inq_matrix(), root->tool_pivot());
        }
    status_message(rotate_ ? "gtools/ROTATE" : "gtools/SCALE");
}

void DWTransformTool::on_activate(ToolController&) { select_target(); }

void DWTransformTool::on_deactivate(ToolController&) {
    drag_copy_.reset();
    if (target_ != nullptr) target_->tool_mode = DWTransformableGlyph::kNoTool;
}

// select_target() sets first_motion_ again, so the motion after a modifier change begins a drag on
// a fresh copy. Shift wins over Control when both are held, and a target that cannot scale
// unevenly stays in uniform mode.
void DWTransformTool::on_modifiers_changed(GraphicKeyEvent& e) {
    GlyphTool::on_modifiers_changed(e);
    select_target();
    if (rotate_ || target_ == nullptr) return;
    const bool uneven = target_->tool_directional();
    if ((e.modifiers & held_keys::kShift) != 0 && uneven) {
        sub_mode_ = kDirectional;
        status_message("gtools/DIRECTIONAL_SCALE");
    } else if ((e.modifiers & held_keys::kControl) != 0 && uneven) {
        sub_mode_ = kPreserveVolume;
        status_message("gtools/PRESERVE_VOL_SCALE");
    } else {
        sub_mode_ = kUniform;
        status_message("gtools/SCALE");
    }
}

// The target is looked up again because the selection may have changed since the tool was
// activated.
void DWTransformTool::on_press(GraphicEvent& e) {
    select_target();
    first_motion_ = true;
    button_down_ = true;
    press_ = e.position;
    factors_ = Vector2(1, 1);
    angle_ = 0;
    result_.set_identity();
}

// Gives the turn from the press direction to the pointer direction. A pointer too near the pivot
// has no reliable direction and leaves the angle at 0.
bool DWTransformTool::rotate_matrix(const GraphicEvent& e) {
    angle_ = 0;
    snapped_ = false;
    const Vector2 c = e.position - pivot_, s = press_ - pivot_, n = s.normalised();
    if (c.length_squared() > kTolerance) {
        if (snapping_on(e) && n.length_squared() > 0) {
            const double d = std::fabs(cross(c, n));
            const Vector2 p(-n.y, n.x);
            // Snaps to 0 or half a turn near the press line, and to a quarter turn near its
            // perpendicular. With the pivot at (0, 0), a press at (100, 0) and the pointer at (3,
            // 80), the first distance is 80, the second is 3, and 9 is below 26, so the angle is a
            // quarter turn.
            if (d * d < kTolerance) {
                angle_ = dot(c, n) >= 0 ? 0.0 : kPi;
                snapped_ = true;
            } else if (const double d2 = std::fabs(cross(c, p)); d2 * d2 < kTolerance) {
                angle_ = dot(c, p) >= 0 ? kPi / 2 : -kPi / 2;
                snapped_ = true;
            }
        }
        if (!snapped_) {
            angle_ = std::atan2(c.y, c.x) - std::atan2(s.y, s.x);
            if (std::fabs(angle_) < 1e-6) angle_ = 0;
        }
    }
    Matrix33 m;
    m.set_rotation_about(angle_, pivot_);
    result_ = Matrix44(m);
    return angle_ != 0;
}

bool DWTransformTool::scale_matrix(const GraphicEvent& e) {
    result_.set_identity();
    const Vector2 c = e.position - pivot_, s = press_ - pivot_;
    double l0 = s.length();
    const double l1 = c.length();
    const double tolerance = inq_toolkit() != nullptr && inq_toolkit()->inq_glyph_canvas() != nullptr
                                 ? inq_toolkit()->inq_glyph_canvas()->inq_scale()
                                 : kTolerance;
    snapped_ = false;
    bool unchanged = false;
    if (snapping_on(e)) {
        // A pointer about as far from the pivot as the press means no scaling. With a tolerance of
        // 4 and a press 100 away, distances between 98 and 102 give factors of 1.
        if ((l1 - l0) * (l1 - l0) < tolerance) {
            l0 = l1;
            snapped_ = true;
            unchanged = true;
        } else if (sub_mode_ != kUniform && c.length_squared() > tolerance) {
            // Near the start line or its perpendicular: reported, the factors take the raw pointer.
            const Vector2 n = s.normalised();
            if (n.length_squared() > 0) {
                const double d = cross(c, n), along = dot(c, n);
                snapped_ = d * d < tolerance || along * along < tolerance;
            }
        }
    }
    // A press on the pivot, or a pointer on it, gives no ratio (and no collapse to a point).
    if (!(l0 > kNoLength) || !(l1 > kNoLength)) unchanged = true;
    if (!unchanged) {
        const double ratio = l1 / l0;
        if (1 - 1e-6 < ratio && ratio < 1 + 1e-6) unchanged = true;
    }
    if (unchanged) {
        factors_ = Vector2(1, 1);
        return false;
    }
    // The division is sound here: a press length at or below kNoLength has already returned as
    // unchanged.
    const double k = c.length() / s.length();
    Matrix33 m;
    if (sub_mode_ == kDirectional) {
        const auto theta = static_cast<float>(std::atan2(c.y, c.x));
        const auto kf = static_cast<float>(k);
        const double cs = std::cos(theta), sn = std::sin(theta);
        // The stretch follows the pointer's direction from the pivot. With k = 2, a pointer
        // straight along x gives (2, 1) and one straight along y gives (1, 2).
        const Vector2 v(kf * cs * cs + sn * sn + (1 - kf) * sn * cs, cs * cs + kf * sn * sn + (1 - kf) * sn * cs);
        m.set_scale_about(pivot_, v.x, v.y);
        factors_ = v;
    } else if (sub_mode_ == kPreserveVolume) {
        // The factors multiply to 1, so the area is kept: k = 2 doubles x and halves y.
        m.set_scale_about(pivot_, k, 1 / k);
        factors_ = Vector2(k, 1 / k);
    } else {
        m.set_scale_about(k, pivot_);
        factors_ = Vector2(k, k);
    }
    result_ = Matrix44(m);
    return true;
}

void DWTransformTool::step(const GraphicEvent& e, bool last) {
    if (rotate_) {
        rotate_matrix(e);
        target_->tool_mode = DWTransformableGlyph::kToolRotate;
        target_->tool_angle = angle_;
    } else {
        scale_matrix(e);
        target_->tool_mode = DWTransformableGlyph::kToolScale;
        target_->tool_scale = factors_;
    }
    if (snapped_) status_message("gtools/SNAP_TO");
    // The result is in canvas coordinates; the glyph takes its own.
    Matrix44 local = drag_copy_->inq_matrix(), back = local;
    if (!back.invert()) return;
    // Read from the inside out: the glyph's matrix leads to canvas coordinates, the result acts
    // there, and the inverse leads back. A matrix without an inverse has no way back, hence the
    // return above.
    local = multiply(back, multiply(result_, local));
    if (last) {
        drag_copy_->end_drag_to(local);
    } else {
        drag_copy_->drag_to(local);
    }
}

void DWTransformTool::on_drag(GraphicEvent& e) {
    if (drag_copy_ == nullptr || target_ == nullptr) return;
    // The first motion only opens the drag and moves nothing; steps start with the second.
    if (first_motion_) {
        drag_copy_->begin_drag();
        first_motion_ = false;
        return;
    }
    step(e, false);
}

void DWTransformTool::on_release(GraphicEvent& e) {
    if (drag_copy_ == nullptr || target_ == nullptr) return;
    button_down_ = false;
    // A click without motion never opened a drag, so there is nothing to commit.
    if (first_motion_) return;
    step(e, true);
    // Left set, the mode would make the glyph's later ordinary drags act as a scale or rotation.
    target_->tool_mode = DWTransformableGlyph::kNoTool;
}
