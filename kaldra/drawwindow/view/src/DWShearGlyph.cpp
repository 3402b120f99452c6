/*
 * Lets the user reshape a sheared node by dragging the corners or edges of its outline. A pick
 * marks corners as selected, and each drag step moves them from their position at the press and
 * fits node values to the resulting quad. The fit first flattens the quad to a parallelogram, then
 * splits its matrix into angle, scale, shear and position, which the editor writes. Values read at
 * the press stay fixed until release, where the result is committed or the node is put back.
 */
#include "DWShearGlyph.h"

#include <cmath>
#include <iostream>

#include "CNodeAffineNodes.h"
#include "DWShearEditor.h"
#include "GlyphCanvas.h"
#include "GlyphMarker.h"
#include "GlyphPainter.h"

namespace {
constexpr double kPi = 3.141592653589793;
// Larger than a usual squared distance, so it loses against real hits; pick_distance returns it
// when the point lies beside none of the edges.
constexpr double kNothingFound = 1000000.0;

bool finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Whether the quad has (nearly) no area at a corner: three of its corners on a
// line, to a millionth of its size squared. Its solve would be noise.
bool degenerate(const DWShearGlyph::Corners& c) {
    // The size is the largest squared distance between two corners, which makes the test
    // independent of scale. A square with sides of 100 has size 20000, so a cross product below
    // 0.02 at a corner counts as flat. Four equal corners give size 0 and are refused before that.
    double size = 0;
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) size = std::max(size, (c[i] - c[j]).length_squared());
    if (!(size > 0) || !std::isfinite(size)) return true;
    for (size_t i = 0; i < 4; ++i) {
        const Vector2 a = c[(i + 3) % 4] - c[i], b = c[(i + 1) % 4] - c[i];
        if (std::fabs(a.x * b.y - a.y * b.x) < 1e-6 * size) return true;
    }
    return false;
}
}  // namespace

DWShearGlyph::DWShearGlyph(DWShearEditor* editor, DWGlyphScene* scene, CNode* node)
    : DWTransformableGlyph(node, scene, true), editor_(editor) {
    set_has_box(true);
    update_bounds();
}

void DWShearGlyph::compute_bounds() {
    if (scene_destroying()) return;
    DWTransformableGlyph::compute_bounds();
    // A re-sync mid-drag keeps the press's corners and values: every step and
    // the release start from them, and the release files them as the old values.
    if (!drag_open_) read_node();
}

// Takes the inner box through the node's own transform to get the outline, and stores the node's
// values for use as old values in edits. Angles are kept in radians here, while the node gives
// degrees. For a node of another type just the corners are refreshed.
void DWShearGlyph::read_node() {
    const BoundRect inner = inner_box();
    const QORRectangle r = inner.is_empty() ? QORRectangle() : inner.rect();
    const Corners local = {Vector2(r.min_x(), r.min_y()), Vector2(r.max_x(), r.min_y()),
                           Vector2(r.max_x(), r.max_y()), Vector2(r.min_x(), r.max_y())};
    auto* shear = dynamic_cast<CNodeShearTransform*>(node());
    const int f = editor_ != nullptr ? editor_->inq_frame() : inq_frame();
    const Matrix44 m = shear != nullptr ? shear->transform_at(f) : node_matrix();
    for (size_t i = 0; i < 4; ++i) corners_[i] = project_point(m, local[i]);
    dragged_ = corners_;
    if (shear == nullptr) return;
    position_ = shear->offset_at(f);
    angle_ = shear->angle_degrees_at(f) * kPi / 180;
    scale_ = shear->scale_at(f);
    shear_ = shear->shear_factor_at(f);
}

// Safe to call on each step: the first call reads the node, and drag_open_ then blocks further
// reads until drag_point_hook ends the drag.
void DWShearGlyph::begin_drag_step() {
    if (drag_open_) return;
    // The node as it is at the press, whether or not the glyph was re-synced since.
    read_node();
    drag_open_ = true;
}

// Distances are squared, and so is the tolerance they are compared with. Corners are tried before
// edges, so near a corner the pick takes that corner even if an edge is closer. The selection is
// cleared first, even when the pick is then declined with -1.
double DWShearGlyph::pick_distance(const Vector2& p, int, int flags) {
    pick_point_ = p;
    selected_ = {false, false, false, false};
    if (is_faded() || (picked() && flags != 0) || inner_box().is_empty()) return -1.0;
    const double tolerance = inq_canvas() != nullptr ? inq_canvas()->inq_scale() : 26.0;
    for (size_t i = 0; i < 4; ++i) {
        const double d = (p - corners_[i]).length_squared();
        if (d < tolerance) {
            selected_[i] = true;
            return d;
        }
    }
    double best = kNothingFound;
    int index = -1;
    for (int i = 0; i < 4; ++i) {
        // Edge i runs from the corner before it to corner i, so picking edge 0 selects corners 3
        // and 0. Points whose foot falls beyond the ends of an edge do not count for it.
        const Vector2& a = corners_[static_cast<size_t>((i + 3) % 4)];
        const Vector2& b = corners_[static_cast<size_t>(i)];
        const double t = p.param_on_segment(a, b);
        if (!(t > 0 && t < 1)) continue;
        const double d = (p - a.lerp(b, t)).length_squared();
        if (d < best) {
            best = d;
            index = i;
        }
    }
    if (index >= 0) {
        selected_[static_cast<size_t>(index)] = true;
        selected_[static_cast<size_t>((index + 3) % 4)] = true;
    }
    return best;
}

bool DWShearGlyph::select(int flags) {
    const bool done = DWTransformableGlyph::select(flags);
    if (done && (flags & 4) != 0) selected_ = {true, true, true, true};
    return done;
}

// Moves the selected corners in place and returns false only when a single-corner drag cannot be
// inverted. The caller must pass a copy of the corners at the press, because the drag matrix is
// applied to them afresh.
bool DWShearGlyph::move_corners(Corners& c, const Matrix44& drag, bool all) {
    int count = 0, one = -1;
    for (int i = 0; i < 4; ++i)
        if (selected_[static_cast<size_t>(i)]) {
            ++count;
            one = i;
        }
    if (all || count != 1) {
        if (count == 3 && !all) return true;
        for (size_t i = 0; i < 4; ++i)
            if (all || selected_[i]) c[i] = project_point(drag, c[i]);
        return true;
    }
    // A single corner takes its opposite along in reverse: a shift by (10, 5) moves the other by
    // (-10, -5), so the midpoint between the two stays put.
    Matrix44 back = drag;
    if (!back.invert()) return false;
    c[static_cast<size_t>(one)] = project_point(drag, c[static_cast<size_t>(one)]);
    c[static_cast<size_t>((one + 2) % 4)] = project_point(back, c[static_cast<size_t>((one + 2) % 4)]);
    return true;
}

// Writes each diagonal as y = m x + b and equates them. For corners (0,0), (2,0), (2,2), (0,2) the
// lines are y = x and y = 2 - x, which meet at (1, 1). A diagonal that is nearly vertical has no
// usable slope, so its x is put into the other line.
Vector2 DWShearGlyph::diagonal_intersection(const Corners& c) {
    const Vector2 fallback = (c[0] + c[2]) * 0.5;
    const double dxa = c[2].x - c[0].x, dxb = c[3].x - c[1].x;
    const bool a = std::fabs(dxa) >= 0.0001, b = std::fabs(dxb) >= 0.0001;
    const double ma = a ? (c[2].y - c[0].y) / dxa : 0, ba = c[0].y - ma * c[0].x;
    const double mb = b ? (c[3].y - c[1].y) / dxb : 0, bb = c[1].y - mb * c[1].x;
    if (a && b) {
        // Parallel diagonals (a folded quad) have no crossing.
        if (ma == mb) return fallback;
        const double x = (ba - bb) / (mb - ma);
        return Vector2(x, ba + ma * x);
    }
    if (a) return Vector2(c[3].x, ma * c[3].x + ba);
    if (b) return Vector2(c[0].x, mb * c[0].x + bb);
    std::cerr << "Trouble line parralell" << std::endl;
    return fallback;
}

void DWShearGlyph::project_corners(const std::array<Vector3, 4>& lifted, Corners& out) {
    for (size_t i = 0; i < 4; ++i) out[i] = Vector2(lifted[i].value(0), lifted[i].value(1));
}

// Returns false, with centre_ as it was, when the quad cannot be turned into node values. The
// corners are taken relative to the crossing of the diagonals, which becomes the centre that the
// node's box is placed on.
bool DWShearGlyph::apply_corners(const Corners& corners, bool commit) {
    if (degenerate(corners)) return false;
    const Vector2 c = diagonal_intersection(corners);
    if (!finite(c)) return false;
    Corners p;
    for (size_t i = 0; i < 4; ++i) p[i] = corners[i] - c;
    // Weights that make the quad the perspective view of a parallelogram.
    Matrix44 system;
    const double sign[4] = {1, -1, 1, -1};
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<size_t>(i);
        system.elem(0, i) = sign[k] * p[k].x;
        system.elem(1, i) = sign[k] * p[k].y;
        system.elem(2, i) = sign[k];
        system.elem(3, i) = (i % 2 == 0) ? 1 : 0;
    }
    // The last column of the inverse holds weights for which the weighted corners balance along
    // both diagonals, with those of corners 0 and 2 adding up to 1. For a true parallelogram all
    // four are 0.5, so w is 1 and the corners come through unchanged.
    if (!system.invert()) return false;
    std::array<Vector3, 4> lifted;
    for (int i = 0; i < 4; ++i) {
        const double w = 2 * system.at(i, 3);
        const auto k = static_cast<size_t>(i);
        lifted[k] = Vector3(w * p[k].x, w * p[k].y, 1000 * (w - 1));
    }
    Corners flat;
    project_corners(lifted, flat);
    const Vector2 saved = centre_;
    // Set before the write because decompose_and_write computes the position from it.
    centre_ = c;
    if (!write_parallelogram(flat, commit)) {
        centre_ = saved;
        return false;
    }
    return true;
}

// Undoes the parallelogram step by step until it is the upright inner box: centre to the origin,
// first edge level, sides to the box's size, slant removed. The product of these steps maps quad
// to box, and its inverse holds the node's values.
bool DWShearGlyph::write_parallelogram(const Corners& points, bool commit) {
    Corners q = points;
    const Vector2 mid = (q[0] + q[2]) * 0.5;
    for (Vector2& v : q) v = v - mid;
    const Matrix33 t(1, 0, -mid.x, 0, 1, -mid.y, 0, 0, 1);
    const double dy = q[1].y - q[0].y, dx = q[1].x - q[0].x;
    double theta = 0;
    // A first edge that is already level is not turned. For an edge running along (1, 1) the angle
    // is minus a quarter of pi, which lays it flat.
    if (std::fabs(dy) > 0.001) theta = std::fabs(dx) > 0.001 ? -std::atan2(dy, dx) : kPi / 2;
    Matrix33 r;
    r.set_rotation_about(theta, Vector2(0, 0));
    for (Vector2& v : q) v = transform_point(r, v);
    const BoundRect inner = inner_box();
    if (inner.is_empty()) return false;
    const auto w = static_cast<float>(inner.rect().width()), h = static_cast<float>(inner.rect().height());
    const auto a = static_cast<float>((q[1].x - q[0].x) / w), b = static_cast<float>((q[3].y - q[0].y) / h);
    // A quad collapsed along an axis has no scale to undo.
    if (!(std::fabs(a) > 1e-12f) || !(std::fabs(b) > 1e-12f) || !std::isfinite(a) || !std::isfinite(b)) return false;
    const Matrix33 s(1 / a, 0, 0, 0, 1 / b, 0, 0, 0, 1);
    for (Vector2& v : q) v = transform_point(s, v);
    const Vector2 v = (q[0] + q[1]) * 0.5;
    // Slides the middle of the lower edge under the centre. With that middle at (10, -50), k is
    // 0.2 and 10 + 0.2 * -50 gives 0.
    const auto k = static_cast<float>(-v.x / v.y);
    if (!std::isfinite(k)) return false;
    const Matrix33 hm(1, k, 0, 0, 1, 0, 0, 0, 1);
    // The rightmost matrix acts first, so the order matches the steps above: shift, turn, scale,
    // shear.
    return decompose_and_write(multiply(multiply(multiply(hm, s), r), t), commit);
}

bool DWShearGlyph::decompose_and_write(const Matrix33& m, bool commit) {
    Matrix33 inv = m;
    if (!inv.invert()) return false;
    const double m00 = inv.at(0, 0), m01 = inv.at(0, 1), m10 = inv.at(1, 0), m11 = inv.at(1, 1);
    // The matrix is read as a rotation, then scale, then shear, so its second row is sy times
    // (sin, cos) and gives the angle directly. The two adjustments bring it above minus a quarter
    // turn and up to plus a quarter turn. A half turn therefore comes out as angle 0 with both
    // scales negative.
    auto theta = static_cast<float>(kPi / 2 - std::atan2(m11, m10));
    if (theta < kPi / 2) theta = static_cast<float>(theta + kPi);
    if (theta > kPi / 2) theta = static_cast<float>(theta - kPi);
    const double s = std::sin(theta), c = std::cos(theta);
    const double sy = s * m10 + c * m11, sx = c * m00 - s * m01;
    const auto g = static_cast<float>((s * m00 + c * m01) / sy);
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(g) || sy == 0) return false;
    // The node's linear part, to place the bounds' centre.
    Matrix33 rot;
    rot.set_rotation_about(theta, Vector2(0, 0));
    const Matrix33 lin = multiply(multiply(Matrix33(1, g, 0, 0, 1, 0, 0, 0, 1), Matrix33(sx, 0, 0, 0, sy, 0, 0, 0, 1)), rot);
    const BoundRect inner = inner_box();
    const Vector2 e = transform_point(lin, inner.is_empty() ? Vector2(0, 0) : inner.rect().centre());
    // The linear part moves the box's centre away from where it should be, and the position makes
    // up for that, bringing it onto centre_.
    const Vector2 position = centre_ - e;
    if (!finite(position) || editor_ == nullptr) return false;
    // The old values are those from the press, so an undo goes back to the start of the drag and
    // not to its last step.
    editor_->set_angle(angle_, theta, commit);
    editor_->set_scale_pair(scale_, Vector2(sx, sy), commit);
    editor_->set_shear(shear_, g, commit);
    editor_->set_position(position_, position, commit);
    centre_ = position;
    wrote_ = true;
    return true;
}

// Writes the press values over whatever the drag steps left, uncommitted. Skipped when no step
// reached the node.
void DWShearGlyph::restore() {
    if (editor_ == nullptr || !wrote_) return;
    editor_->set_angle(angle_, angle_, false);
    editor_->set_scale_pair(scale_, scale_, false);
    editor_->set_shear(shear_, shear_, false);
    editor_->set_position(position_, position_, false);
    wrote_ = false;
}

// Each step starts again from corners_, so the matrix has to describe the whole drag since the
// press. A refused step writes nothing: the node keeps the last accepted shape while the outline
// follows the pointer in red.
void DWShearGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (inner_box().is_empty()) return;
    begin_drag_step();
    dragged_ = corners_;
    refused_ = !move_corners(dragged_, drag, all_moving()) || !apply_corners(dragged_, false);
    mark_for_update();
}

void DWShearGlyph::drag_point_hook(const Matrix44& drag) {
    if (inner_box().is_empty()) return;
    begin_drag_step();
    Corners c = corners_;
    if (move_corners(c, drag, all_moving()) && apply_corners(c, true)) {
        // The four values were written with commit set, and this groups them into a single undo
        // step.
        if (editor_ != nullptr) editor_->commit_shear();
        wrote_ = false;
    } else {
        // A refused end leaves the node as it was before the drag.
        restore();
    }
    refused_ = false;
    // Must be cleared before update_bounds, or compute_bounds would skip reading the node and the
    // outline would stay at the press.
    drag_open_ = false;
    request_update();
    update_bounds();
    changed(0);
}

// Markers appear only on a selected glyph, with a different type for the selected corners, so it
// is visible what a drag will move.
void DWShearGlyph::draw_quad(GlyphPainter* painter, const Corners& c, const QORColour& colour) {
    painter->set_colour(colour);
    painter->move_to(c[0]);
    for (size_t i = 1; i < 4; ++i) painter->line_to(c[i]);
    painter->close_path();
    painter->stroke_path();
    if (!is_selected()) return;
    for (size_t i = 0; i < 4; ++i)
        if (GlyphMarker* m = glyph_marker_for_type(selected_[i] ? 1 : 0)) m->draw(painter, c[i]);
}

void DWShearGlyph::draw(GlyphPainter* painter) {
    if (painter == nullptr || !shows_box() || inner_box().is_empty()) return;
    draw_quad(painter, corners_, is_selected() ? selected_colour() : unselected_colour());
}

void DWShearGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (painter == nullptr || !shows_box() || inner_box().is_empty()) return;
    if (drag == nullptr || mode == 1) {
        draw(painter);
        return;
    }
    const QORColour colour = refused_ ? QORColour(1, 0, 0) : (is_selected() ? selected_colour() : unselected_colour());
    draw_quad(painter, dragged_, colour);
}

// An active edit changes the node itself; passing those notices on would re-sync the glyph in the
// middle of its own writes.
void DWShearGlyph::frames_changed(int first, int last) {
    if (editor_ != nullptr && editor_->active()) return;
    DWTransformableGlyph::frames_changed(first, last);
}
