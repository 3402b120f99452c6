/*
 * Shows a ripple's spacing, angle, intensity and centre as handles, lines and a ring, and turns
 * drags of them into edits. update_handles rebuilds shape_ from the node's tracks at the current
 * frame; picking, drawing and bounds work from it. pick_distance must run before a drag, since it
 * stores the pressed point and active part that the drag hooks read. A drag previews a moved copy
 * of the shape; the release hands new values to the editor and clears the active part.
 */
#include "RippleGlyph.h"

#include <algorithm>
#include <cmath>

#include "DWGlyphScene.h"
#include "GlyphCanvas.h"
#include "GlyphMarker.h"
#include "GlyphPainter.h"
#include "Matrix.h"
#include "QORColour.h"
#include "RippleEditor.h"
#include "RippleNodes.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// The lines reach this far beyond the handles, in half spacings.
constexpr double kLineReach = 1.2;
// The Bezier control distance of a quarter circle, in radii.
constexpr double kArc = 0.5518;
constexpr int kHandleMarker = 3;
constexpr double kTiny = 1e-6;
// The pick tolerance of a glyph picked without a canvas: the canvas's squared
// pick radius at one local unit per canvas unit.
constexpr double kUnscaledTolerance = 26.0;

// Projects p onto a-b and clamps the fraction, so a point past an end measures to that end. For p
// (15, 0.5) and the segment (36, 0) to (-36, 0), t is about 0.29 and the result 0.25. A segment of
// no length measures to a.
double squared_distance_to_segment(const Vector2& p, const Vector2& a, const Vector2& b) {
    const Vector2 ab = b - a, ap = p - a;
    const double len = ab.length_squared();
    const double t = len > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len, 0.0, 1.0) : 0.0;
    return (ap - t * ab).length_squared();
}

}  // namespace

RippleGlyph::RippleGlyph(RippleEditor* editor, DWGlyphScene* scene, CNodeRipple* node, int one_dimensional)
    : DWTransformableGlyph(node, scene, true),
      editor_(editor),
      ripple_(node),
      one_dimensional_(one_dimensional),
      handle_count_(one_dimensional != 0 ? 3 : 5),
      line_count_(one_dimensional != 0 ? 1 : 6) {
    // The box of the input is what a first click selects the ripple by.
    set_has_box(true);
    // The bounds are taken from the handle points, so the margin leaves room for the marks drawn
    // round them.
    const double m = glyph_marker_for_type(kHandleMarker)->inq_size() + 2.0;
    set_damage_margin(BoundRect(QORRectangle(-m, -m, m, m)));
    update_bounds();
}

RippleGlyph::~RippleGlyph() = default;

void RippleGlyph::update_handles() {
    if (ripple_ == nullptr) return;
    const int f = inq_frame();
    const double s = ripple_->spacing_at(f), theta = ripple_->angle_at(f) * kDegree;
    const Vector2 c = ripple_->centre_at(f);
    const Vector2 u = Vector2(s / 2, 0).rotated(theta), v = Vector2(0, s / 2).rotated(theta);
    Shape& sh = shape_;
    sh.handles[0] = c;
    if (one_dimensional_ != 0) {
        sh.handles[1] = c - u;
        sh.handles[2] = c + u;
        sh.line_starts[0] = c + kLineReach * u;
        sh.line_ends[0] = c - kLineReach * u;
    } else {
        sh.handles[1] = c - u + v;
        sh.handles[2] = c + u + v;
        sh.handles[3] = c + u - v;
        sh.handles[4] = c - u - v;
        // Three lines across the waves and three along them.
        const Vector2 across[3] = {-1.0 * u, Vector2(0, 0), u};
        for (int i = 0; i < 3; ++i) {
            sh.line_starts[i] = c + across[i] + kLineReach * v;
            sh.line_ends[i] = c + across[i] - kLineReach * v;
        }
        const Vector2 along[3] = {-1.0 * v, Vector2(0, 0), v};
        for (int i = 0; i < 3; ++i) {
            sh.line_starts[3 + i] = c + kLineReach * u + along[i];
            sh.line_ends[3 + i] = c - kLineReach * u + along[i];
        }
    }
    // Intensity 0.5 at spacing 40 gives a radius of 10. The release of a ring drag divides by the
    // same half spacing, so the two must change together.
    sh.radius = ripple_->intensity_at(f) * s * 0.5;
}

RippleGlyph::Affine RippleGlyph::affine_of(const Matrix44& m) {
    Affine a;
    a.a = m.at(0, 0);
    a.b = m.at(0, 1);
    a.tx = m.at(0, 3);
    a.c = m.at(1, 0);
    a.d = m.at(1, 1);
    a.ty = m.at(1, 3);
    return a;
}

// Turns a handle drag into a turn and uniform scale about the centre. Handle 2 at (30, 0) dragged
// by (-30, 60) lands on (0, 60): its length doubles and it turns 90 degrees, so cs is 0 and sn 2.
// The centre, or an index outside the handles, gets the drag unchanged.
RippleGlyph::Affine RippleGlyph::handle_matrix(const Affine& drag, int handle) const {
    if (handle <= 0 || handle >= handle_count_) return drag;
    const Vector2 c = shape_.handles[0];
    const Vector2 a = shape_.handles[handle] - c, b = drag.apply(shape_.handles[handle]) - c;
    const double from = a.length();
    const double scale = from < kTiny ? 1.0 : b.length() / from;
    const double angle = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
    const double cs = scale * std::cos(angle), sn = scale * std::sin(angle);
    Affine h;
    h.a = cs;
    h.b = -sn;
    h.c = sn;
    h.d = cs;
    h.tx = c.x - (cs * c.x - sn * c.y);
    h.ty = c.y - (sn * c.x + cs * c.y);
    return h;
}

// The ring follows the pointer: pressed at (0, 30) and moved by (0, 15), it gets 45. Relies on
// pointer_ from the last pick.
double RippleGlyph::ring_radius_after(const Affine& drag) const {
    return (drag.apply(pointer_) - shape_.handles[0]).length();
}

RippleGlyph::Shape RippleGlyph::dragged_shape(const Matrix44& drag) const {
    const Affine d = affine_of(drag);
    Shape out = shape_;
    const int k = tool_mode != kNoTool ? 0 : active_handle_;
    if (k == kRing) {
        out.radius = ring_radius_after(d);
    } else if (k >= 0 && k < handle_count_) {
        const Affine h = handle_matrix(d, k);
        for (int i = 0; i < handle_count_; ++i) out.handles[i] = h.apply(shape_.handles[i]);
        for (int i = 0; i < line_count_; ++i) {
            out.line_starts[i] = h.apply(shape_.line_starts[i]);
            out.line_ends[i] = h.apply(shape_.line_ends[i]);
        }
        // The first row's length is the scale of a turn-and-scale matrix, and 1 for a plain move,
        // so the ring grows with the spacing.
        out.radius = shape_.radius * std::hypot(h.a, h.b);
    }
    return out;
}

QORRectangle RippleGlyph::shape_rect(const Shape& sh) const {
    const Vector2 c = sh.handles[0];
    QORRectangle r(Vector2(c.x - sh.radius, c.y - sh.radius), Vector2(c.x + sh.radius, c.y + sh.radius));
    for (int i = 0; i < handle_count_; ++i) r.unite(QORRectangle(sh.handles[i], sh.handles[i]));
    for (int i = 0; i < line_count_; ++i) r.unite(QORRectangle(sh.line_starts[i], sh.line_ends[i]));
    return r;
}

void RippleGlyph::compute_bounds() {
    if (scene_destroying()) return;
    DWTransformableGlyph::compute_bounds();
    update_handles();
    BoundRect b = inq_bounds();
    b.unite_rect(shape_rect(shape_));
    set_bounds(b);
}

void RippleGlyph::draw_shape(GlyphPainter* painter, const Shape& sh, bool ghost) {
    if (painter == nullptr) return;
    const auto colour = [&](double r, double g, double b) {
        const QORColour c = ghost ? QORColour(2.0 / 3, 2.0 / 3, 2.0 / 3) : QORColour(r, g, b);
        painter->set_colour(scene() != nullptr ? scene()->fade(c) : c);
    };
    // The ring: four quarter arcs from the right point round through the top.
    colour(0, 0.75, 0.5);
    const Vector2 c = sh.handles[0];
    const double r = sh.radius, k = kArc * sh.radius;
    const Vector2 pts[4] = {{c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, {c.x, c.y - r}};
    // Directions of travel, a control distance long. Relative to the centre, the first arc leaves
    // (r, 0) by (r, k) and reaches (0, r) by (k, r).
    const Vector2 tangents[4] = {{0, k}, {-k, 0}, {0, -k}, {k, 0}};
    painter->move_to(pts[0]);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        painter->curve_to(pts[i] + tangents[i], pts[j] - tangents[j], pts[j]);
    }
    painter->stroke_path();
    colour(0, 0.5, 0.75);
    for (int i = 0; i < line_count_; ++i) {
        painter->move_to(sh.line_starts[i]);
        painter->line_to(sh.line_ends[i]);
        painter->stroke_path();
    }
    colour(0, 0, 0);
    const GlyphMarker* marker = glyph_marker_for_type(kHandleMarker);
    for (int i = 0; i < handle_count_; ++i) marker->draw(painter, sh.handles[i]);
}

// Over the whole picture, so that the glyphs of the ripple's inputs and of
// the camera do not hide it; a drag draws its preview instead.
void RippleGlyph::draw_overlay(GlyphPainter* painter) {
    DWTransformableGlyph::draw_overlay(painter);
    if (is_dragging() || !is_visible() || !is_selected()) return;
    update_handles();
    draw_shape(painter, shape_, false);
}

double RippleGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    // Without a selection, when faded, or in other modes, the base glyph alone is picked; pointer_
    // keeps its old value then.
    if (!is_selected() || is_faded() || (mode != 0 && mode != 105)) {
        active_handle_ = kBase;
        return DWTransformableGlyph::pick_distance(p, mode, flags);
    }
    active_handle_ = kNone;
    pointer_ = p;
    update_handles();
    const double t = inq_canvas() != nullptr ? inq_canvas()->inq_scale() : kUnscaledTolerance;
    const Vector2 c = shape_.handles[0];
    int best_part = 0;
    double best = (p - c).length_squared();
    for (int i = 1; i < handle_count_; ++i) {
        const double d = (p - shape_.handles[i]).length_squared();
        if (d < best) {
            best = d;
            best_part = i;
        }
    }
    // An outer handle within tolerance beats the ring: at (-29, 1) the squared distance is 2 to
    // handle 1 and about 0.97 to a ring of radius 30, yet the handle wins. The centre gets no such
    // preference.
    if (best_part == 0 || best > t) {
        const double off = (p - c).length() - shape_.radius;
        if (off * off < best) {
            best = off * off;
            best_part = kRing;
        }
    }
    // Lines count when nothing else is near enough, and stand for the body, part 0. So (33, 0), on
    // the line but 9 from handle 2 squared, picks the handle.
    if (best > t) {
        for (int i = 0; i < line_count_; ++i) {
            const double d = squared_distance_to_segment(p, shape_.line_starts[i], shape_.line_ends[i]);
            if (d < best) {
                best = d;
                best_part = 0;
            }
        }
    }
    // Set even when the part is out of reach; the returned distance then exceeds the tolerance,
    // unless the base glyph is nearer and takes over.
    active_handle_ = best_part;
    if (best <= t) return best;
    const double base = DWTransformableGlyph::pick_distance(p, mode, flags);
    if (base >= 0 && base < best) {
        active_handle_ = kBase;
        return base;
    }
    return best;
}

void RippleGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (active_handle_ == kBase || (active_handle_ == kNone && tool_mode == kNoTool)) return;
    // The preview can reach beyond the dragged bounds (a handle scales the
    // whole ripple): the old and new previews are repainted.
    const QORRectangle now = shape_rect(dragged_shape(drag));
    damage(has_preview_ ? now.united(preview_rect_) : now);
    preview_rect_ = now;
    has_preview_ = true;
}

void RippleGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (!is_visible() || !is_selected()) return;
    update_handles();
    if (mode == 1 || drag == nullptr) {
        draw_shape(painter, shape_, true);
    } else if (active_handle_ == kBase) {
        draw_shape(painter, shape_, false);
    } else {
        if (tool_mode != kNoTool) active_handle_ = 0;
        draw_shape(painter, dragged_shape(*drag), false);
    }
}

void RippleGlyph::drag_point_hook(const Matrix44& drag) {
    const int k = tool_mode != kNoTool ? 0 : active_handle_;
    if (editor_ != nullptr && ripple_ != nullptr && k != kBase && k != kNone) {
        update_handles();
        const int f = inq_frame();
        // The tracks have not changed since the press, as a drag is previewed without writing, so
        // these are the starting values the edits build on.
        const double s = ripple_->spacing_at(f), angle = ripple_->angle_at(f);
        const Vector2 c = shape_.handles[0];
        const Affine d = affine_of(drag);
        if (k == kRing) {
            editor_->set_intensity(ring_radius_after(d) / (s * 0.5));
        } else if (k > 0) {
            const Affine h = handle_matrix(d, k);
            const double e = std::hypot(h.a, h.b);
            // A handle carried onto the centre leaves no spacing or direction.
            if (e > kTiny) {
                // acos gives the size of the turn alone; the sign comes from h.b, which is minus
                // the scaled sine. Handle 2 taken from (30, 0) to (0, -30) has h.a 0 and h.b 1, so
                // 90 degrees becomes -90. The clamp keeps rounding from leaving acos's range.
                double turn = std::acos(std::clamp(h.a / e, -1.0, 1.0));
                if (h.b > 0) turn = -turn;
                editor_->set_spacing_and_angle(angle + turn / kDegree, s * e);
            }
        } else if (tool_mode == kToolScale) {
            // The spacing cannot shrink to nothing or grow without bound.
            if (tool_scale.x > kTiny && std::isfinite(tool_scale.x)) editor_->set_spacing(s * tool_scale.x);
        } else if (tool_mode == kToolRotate) {
            editor_->set_angle(angle + tool_angle / kDegree);
        } else {
            // The body takes just the drag's translation; the editor gets the new position, not
            // the offset.
            editor_->move_centre(c.x + d.tx, c.y + d.ty);
        }
    }
    // Reset after a release with or without an edit, so that the next drag does not repaint an old
    // preview or reuse this part.
    active_handle_ = kNone;
    has_preview_ = false;
    // The edits arrived while the editor was busy, so the column notices were ignored.
    update_bounds();
    changed(0);
    request_update();
}

void RippleGlyph::frames_changed(int first, int last) {
    // An edit made through this editor reports its own changes here; the release hook refreshes
    // the bounds itself once the edit is done.
    if (editor_ != nullptr && editor_->active()) return;
    const int f = inq_frame();
    if (first <= f && f <= last) update_bounds();
    DWTransformableGlyph::frames_changed(first, last);
}

// Tools scale and turn about the ripple's centre, which is why the release writes spacing or angle
// and leaves the centre alone.
Vector2 RippleGlyph::tool_pivot() {
    return ripple_ != nullptr ? ripple_->centre_at(inq_frame()) : Vector2(0, 0);
}
