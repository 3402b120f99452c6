#include "StrokePieces.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Bead.h"
#include "Imager.h"
#include "Knot.h"
#include "Matrix.h"
#include "ProgramError.h"
#include "Stroke.h"
#include "StrokeBead.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/renderer/paint/src/StrokePieces";
constexpr double kPi = 3.14159265358979323846;
// Round corners and caps of widths far beyond the resolution take no more steps than this.
constexpr int kMaxArcSteps = 1024;

// Turned by the angle of cosine c and sine s.
template <class P>
P turned(const P& v, double c, double s) {
    return P{c * v.x - s * v.y, s * v.x + c * v.y};
}

template <class P>
P turned(const P& v, double a) {
    return turned(v, std::cos(a), std::sin(a));
}

// Brings two angles within pi of each other by taking 2 pi off the larger.
void close_angles(double& a, double& b) {
    if (a > b + kPi)
        a -= 2.0 * kPi;
    else if (b > a + kPi)
        b -= 2.0 * kPi;
}

// Component by component, in the order the point operators take: a Vector2
// temporary per term costs an out-of-line destructor. Inline, as the slope
// below: every segment piece takes both at each of its ends.
inline CurvePoint bezier_at(const CurvePoint p[4], double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
    return {p[0].x * a + p[1].x * b + p[2].x * c + p[3].x * d, p[0].y * a + p[1].y * b + p[2].y * c + p[3].y * d};
}

inline CurvePoint bezier_slope(const CurvePoint p[4], double t) {
    const double u = 1.0 - t;
    const double a = u * u, b = 2.0 * u * t, c = t * t;
    return {((p[1].x - p[0].x) * a + (p[2].x - p[1].x) * b + (p[3].x - p[2].x) * c) * 3.0,
            ((p[1].y - p[0].y) * a + (p[2].y - p[1].y) * b + (p[3].y - p[2].y) * c) * 3.0};
}

void set_vector(Vector2& v, const CurvePoint& p) {
    v.x = p.x;
    v.y = p.y;
}

// e: the bead's world extent, which the caller has taken already.
double pen_angle(StrokeBead* b, const Extent& e, bool italic) {
    return italic ? b->absolute_angle(e.angle) : e.angle;
}

// b's world extent, refreshed once in the render: each refresh found the
// bead's transform again, for each of the two or three pieces at every bead.
const Extent& world_extent_of(StrokeRenderContext& context, StrokeBead* b) {
    const int n = context.extent_bead_count;
    for (int i = 0; i < n && i < StrokeRenderContext::kExtentBeads; ++i)
        if (context.extent_beads[i] == b) return b->last_world_extent();
    context.extent_beads[n % StrokeRenderContext::kExtentBeads] = b;
    context.extent_bead_count = n + 1;
    return b->world_extent();
}

void table_of(std::optional<PieceProfileTable>& table, StrokeBead* a, StrokeBead* b, double f0, double f1) {
    // Read in place: the beads keep their profiles, and the table blends them.
    table.emplace(a->colour_profile(), b->colour_profile(), a->opacity_profile(), b->opacity_profile(), f0, f1);
}
}  // namespace

CurvePoint turned_by_slope(const CurvePoint& q, double slope) {
    const double a = -slope;
    // atan2 of a zero and 1 is that zero, whose cosine is 1 and sine itself:
    // the edges of a constant-width cap, without three calls for each.
    if (a == 0.0) return turned(q, 1.0, a);
    return turned(q, std::atan2(a, 1.0));
}

StrokePiece::StrokePiece(Imager& imager, Stroke& s, StrokeRenderContext& context) : stroke(&s), context_(context) {
    matte = imager.matte();
    invert = imager.matte_invert() ? 1 : 0;
    bands_.set_matte(matte, invert);
}

bool StrokePiece::key_beads(StrokeBead*& a, double& before, StrokeBead*& b, double& after) const {
    a = b = nullptr;
    before = after = 0.0;
    for (const StrokePiece* p = this; p != nullptr; p = p->previous) {
        if (p != this) before += p->length;
        if ((a = p->start_key()) != nullptr) break;
    }
    for (const StrokePiece* p = this; p != nullptr; p = p->next) {
        if (p != this) after += p->length;
        if ((b = p->end_key()) != nullptr) break;
    }
    return a != nullptr && b != nullptr;
}

inline void StrokePiece::map(Imager& imager, const CurvePoint& p, const CurvePoint& d, double w1, double w2,
                             CurvePoint& first, CurvePoint& second) const {
    // Straight into the sections: every Vector2 temporary runs an out-of-line destructor.
    transform_point_to(imager.view_matrix(), p.x + d.x * w1, p.y + d.y * w1, first);
    transform_point_to(imager.view_matrix(), p.x + d.x * w2, p.y + d.y * w2, second);
}

void StrokePiece::first_section(Imager& imager, Vector2& first, Vector2& second) {
    CurvePoint a, b;
    first_points(imager, a, b);
    set_vector(first, a);
    set_vector(second, b);
}

double StrokePiece::next_section(Imager& imager, Vector2& first, Vector2& second) {
    // Left as they were where a piece past its last section leaves them.
    CurvePoint a = curve_point(first), b = curve_point(second);
    const double s = next_points(imager, a, b);
    set_vector(first, a);
    set_vector(second, b);
    return s;
}

template <class P>
void StrokePiece::walk(P& p, Imager& imager) {
    if (p.is_empty()) return;
    // Plain points: a Vector2 local runs an out-of-line destructor for every walk.
    CurvePoint s0, s1, e0, e1;
    SlotPool* pool = imager.quad_pool();
    p.table->sample(0.0);
    p.first_points(imager, s0, s1);
    for (;;) {
        const double s = p.next_points(imager, e0, e1);
        p.table->sample(std::min(s, 1.0));
        p.bands_.emit(imager, pool, *p.table, s0, s1, e0, e1);
        if (!(s < 1.0)) break;
        s0 = e0;
        s1 = e1;
    }
}

void StrokePiece::decompose(Imager& imager) { walk(*this, imager); }
void SegmentPiece::decompose(Imager& imager) { walk(*this, imager); }
void CornerPiece::decompose(Imager& imager) { walk(*this, imager); }
void CapPiece::decompose(Imager& imager) { walk(*this, imager); }

// Segment pieces.

SegmentPiece::SegmentPiece(Imager& imager, Stroke& s, StrokeRenderContext& context, Knot* knot, StrokeBead* start,
                           StrokeBead* end, double t0, double t1)
    : StrokePiece(imager, s, context), knot_(knot), start_(start), end_(end), t0_(t0), t1_(t1) {
    // The whole segment is read into the sub-curve's own points, which are
    // overwritten once read: four Vector2 locals would run four out-of-line destructors.
    const Vector2* r[4];
    knot->segment_refs(r);
    for (int i = 0; i < 4; ++i) curve_[i] = curve_point(*r[i]);
    const double d = t1 - t0;
    // Beads at one parameter (a knot's bead ending the segment before it) take
    // their point and slope once: the second evaluation would give the same.
    const bool one = t1 == t0 && !std::signbit(t1) == !std::signbit(t0);
    CurvePoint m0 = bezier_slope(curve_, t0), m1 = one ? m0 : bezier_slope(curve_, t1);
    m0 = {m0.x * d, m0.y * d};
    m1 = {m1.x * d, m1.y * d};
    const CurvePoint a = bezier_at(curve_, t0), b = one ? a : bezier_at(curve_, t1);
    // In plain numbers, as the point operators round them: each Vector2 temporary costs an out-of-line destructor.
    curve_[0].x = a.x;
    curve_[0].y = a.y;
    curve_[3].x = b.x;
    curve_[3].y = b.y;
    curve_[1].x = a.x + m0.x * (1.0 / 3.0);
    curve_[1].y = a.y + m0.y * (1.0 / 3.0);
    curve_[2].x = b.x - m1.x * (1.0 / 3.0);
    curve_[2].y = b.y - m1.y * (1.0 / 3.0);
    // Handles lying on their points give zero end tangents on a straight segment
    // of real length: only a sub-curve that also has no chord is degenerate.
    const double cx = b.x - a.x, cy = b.y - a.y;
    if ((m0.x * m0.x + m0.y * m0.y) + (m1.x * m1.x + m1.y * m1.y) <= 1e-12 && cx * cx + cy * cy <= 1e-12) return;
    const double e = imager.object_resolution();
    flattener_.emplace(curve_, e, context_);
    length = flattener_->total();
    if (length >= 1e-12)
        lines_.emplace(e, context_);
    else
        flattener_.reset();
}

void SegmentPiece::prepare(Imager&) {
    if (!flattener_) return;
    StrokeBead *a = nullptr, *b = nullptr;
    double before = 0.0, after = 0.0;
    if (!key_beads(a, before, b, after)) return;
    double h = before + length + after;
    if (h < 1e-12) h = 1.0;
    const double f0 = before / h, f1 = (before + length) / h;
    const Extent &ea = world_extent_of(context_, a), &eb = world_extent_of(context_, b);
    first_edge_ = WidthCubic::hermite(ea.left, h * ea.left_slope, eb.left, h * eb.left_slope);
    second_edge_ = WidthCubic::hermite(ea.right, h * ea.right_slope, eb.right, h * eb.right_slope);
    first_edge_.reparameterise(f0, f1);
    second_edge_.reparameterise(f0, f1);
    linear_edges_ = first_edge_.linear() && second_edge_.linear();
    constant_edges_ = first_edge_.constant() && second_edge_.constant() && std::isfinite(length);
    constant_widest_ = StrokeLines::widest(first_edge_.c0, second_edge_.c0, first_edge_.c0, second_edge_.c0);
    const bool italic = stroke->italic();
    double pa = pen_angle(a, ea, italic), pb = pen_angle(b, eb, italic);
    close_angles(pa, pb);
    pen0_ = pa + (pb - pa) * f0;
    pen1_ = pa + (pb - pa) * f1;
    pen_mode_ = italic ? 2 : (std::fabs(pen0_) > 1e-12 || std::fabs(pen1_) > 1e-12 ? 1 : 0);
    table_of(table, a, b, f0, f1);
}

inline bool SegmentPiece::build_lines(int piece, CurvePoint& p, CurvePoint& d, double& s, double& w1, double& w2) {
    line_piece_ = piece;
    const CurveFlattener& f = *flattener_;
    const double t1 = f.fraction(piece);
    const double l1 = constant_edges_ ? first_edge_.c0 : first_edge_.at(t1);
    const double r1 = constant_edges_ ? second_edge_.c0 : second_edge_.at(t1);
    const double widest =
        constant_edges_ ? constant_widest_ : StrokeLines::widest(start_widths_[0], start_widths_[1], l1, r1);
    // The next piece starts at this one's end, at the same parameter.
    if (lines_->build_whole(f.point(piece - 1), f.point(piece), f.direction(piece - 1), f.direction(piece),
                            first_edge_, second_edge_, f.fraction(piece - 1), t1, start_widths_[0], start_widths_[1],
                            l1, r1, widest, linear_edges_, p, d, s, w1, w2)) {
        start_widths_[0] = w1;
        start_widths_[1] = w2;
        return true;
    }
    start_widths_[0] = lines_->end_left();
    start_widths_[1] = lines_->end_right();
    return false;
}

inline void SegmentPiece::section_at(Imager& imager, const CurvePoint& p, const CurvePoint& travel, double s,
                                     double w1, double w2, CurvePoint& first, CurvePoint& second) const {
    CurvePoint d{travel.y, -travel.x};
    // The pen's angle for a turned pen alone: most strokes hold it level.
    if (pen_mode_ != 0) {
        const double pen = pen0_ + (pen1_ - pen0_) * s;
        d = pen_mode_ == 1 ? turned(d, pen) : CurvePoint{std::cos(pen), std::sin(pen)};
    }
    map(imager, p, d, w1, w2, first, second);
}

void SegmentPiece::first_points(Imager& imager, CurvePoint& first, CurvePoint& second) {
    // A flattening's first fraction is 0.
    const double w1 = first_edge_.at(0.0), w2 = second_edge_.at(0.0);
    start_widths_[0] = w1;
    start_widths_[1] = w2;
    // The first flattened piece is built by the first next section.
    line_piece_ = 0;
    lines_->restart();
    section_at(imager, flattener_->point(0), flattener_->direction(0), 0.0, w1, w2, first, second);
}

inline double SegmentPiece::next_points(Imager& imager, CurvePoint& first, CurvePoint& second) {
    CurvePoint p, d;
    double s = 1.0, w1 = 0.0, w2 = 0.0;
    while (!lines_->next(p, d, s, w1, w2)) {
        if (line_piece_ + 1 >= flattener_->count()) return 1.0;
        if (build_lines(line_piece_ + 1, p, d, s, w1, w2)) break;
    }
    section_at(imager, p, d, s, w1, w2, first, second);
    return s;
}

// Corner pieces.

CornerPiece::CornerPiece(Imager& imager, Stroke& s, StrokeRenderContext& context, Knot* knot, Style style)
    : StrokePiece(imager, s, context), knot_(knot), style_(style) {}

void CornerPiece::prepare(Imager& imager) {
    point_ = knot_->point();
    const Vector2 back = stroke->backward_direction(knot_), fwd = stroke->forward_direction(knot_);
    in_angle_ = std::atan2(back.x, -back.y);
    out_angle_ = std::atan2(-fwd.x, fwd.y);
    StrokeBead *a = nullptr, *b = nullptr;
    double before = 0.0, after = 0.0;
    if (!key_beads(a, before, b, after)) return;
    double sum = before + after;
    const bool short_sum = !(sum > 1e-6);
    if (sum < 1e-6) sum = 1.0;
    const double f = before / sum;
    const Extent &ea = world_extent_of(context_, a), &eb = world_extent_of(context_, b);
    w1_ = WidthCubic::hermite(ea.left, sum * ea.left_slope, eb.left, sum * eb.left_slope).at(f);
    w2_ = WidthCubic::hermite(ea.right, sum * ea.right_slope, eb.right, sum * eb.right_slope).at(f);
    double pa = pen_angle(a, ea, false), pb = pen_angle(b, eb, false);
    close_angles(pa, pb);
    const double pen = pa + (pb - pa) * f;
    in_angle_ += pen;
    out_angle_ += pen;
    if (!(std::fabs(w1_ - w2_) > 1e-6)) return;
    const double tf = short_sum ? 0.0 : f;
    table_of(table, a, b, tf, tf);
    const double e = imager.object_resolution();
    if (style_ == kRound) {
        close_angles(in_angle_, out_angle_);
        const double wide = std::max(std::fabs(w1_), std::fabs(w2_));
        steps_ = 1;
        if (e < wide) {
            const double n = std::round(std::fabs(out_angle_ - in_angle_) / (2.0 * std::acos((wide - e) / wide)));
            steps_ = n < kMaxArcSteps ? static_cast<int>(n) + 1 : kMaxArcSteps;
        }
        step_ = 1.0 / steps_;
    } else if (style_ == kMiter) {
        const Vector2 d0(std::cos(in_angle_), std::sin(in_angle_)), d1(std::cos(out_angle_), std::sin(out_angle_));
        const Vector2 L0 = point_ + d0 * w1_, R0 = point_ + d0 * w2_, L1 = point_ + d1 * w1_, R1 = point_ + d1 * w2_;
        const Vector2 tin = (Vector2() - back).normalised(), tback = fwd.normalised() * -1.0;
        const bool left_wider = std::fabs(w1_) >= std::fabs(w2_);
        const double wide = left_wider ? w1_ : w2_, narrow = left_wider ? w2_ : w1_;
        const Vector2 &p0 = left_wider ? L0 : R0, &p1 = left_wider ? L1 : R1;
        // The incoming edge line through p0 along travel meets the outgoing one through p1 against travel.
        const double c = tin.x * tback.y - tin.y * tback.x;
        Vector2 tip;
        if (std::fabs(c) <= 1e-6) {
            tip = (p0 + p1) * 0.5;
        } else {
            const Vector2 q = p1 - p0;
            const double k = (q.x * tback.y - q.y * tback.x) / c;
            tip = p0 + tin * k;
        }
        const double ratio = wide != 0.0 ? narrow / wide : 0.0;
        const Vector2 other = point_ + (tip - point_) * ratio;
        Vector2 lt = left_wider ? tip : other, rt = left_wider ? other : tip;
        // The outer edge lies outside the turn.
        const double turn = d0.dot(tback);
        const double wl = w1_, wr = w2_;
        const bool outer_left = (turn > 0.0) == (wl > wr);
        const double outer = outer_left ? wl : wr, inner = outer_left ? wr : wl;
        const double m = Stroke::kMiterLimit * std::fabs(outer);
        const Vector2& outer0 = outer_left ? L0 : R0;
        const Vector2& outer1 = outer_left ? L1 : R1;
        const Vector2& outer_tip = outer_left ? lt : rt;
        const bool sign_ok = (turn > 0.0 && outer > 1e-6) || (turn < 0.0 && outer < -1e-6);
        clipped_ = sign_ok && outer_tip.distance_to(outer0) > m;
        if (clipped_) {
            const Vector2 a0 = outer0 + tin * m, a1 = outer1 + tback * m;
            const double r = std::fabs(outer) >= 1e-6 ? inner / outer : 1.0;
            const Vector2 b0 = point_ + (a0 - point_) * r, b1 = point_ + (a1 - point_) * r;
            miter_[0][0] = outer_left ? a0 : b0;
            miter_[0][1] = outer_left ? b0 : a0;
            miter_[1][0] = outer_left ? a1 : b1;
            miter_[1][1] = outer_left ? b1 : a1;
        } else {
            miter_[0][0] = lt;
            miter_[0][1] = rt;
        }
    }
}

void CornerPiece::first_points(Imager& imager, CurvePoint& first, CurvePoint& second) {
    param_ = 0.0;
    section_ = 0;
    map(imager, curve_point(point_), CurvePoint{std::cos(in_angle_), std::sin(in_angle_)}, w1_, w2_, first, second);
}

double CornerPiece::next_points(Imager& imager, CurvePoint& first, CurvePoint& second) {
    auto at = [&](double angle) {
        map(imager, curve_point(point_), CurvePoint{std::cos(angle), std::sin(angle)}, w1_, w2_, first, second);
    };
    switch (style_) {
        case kBevel:
            at(out_angle_);
            return 1.0;
        case kRound:
            param_ += step_;
            if (param_ > 0.999999) param_ = 1.0;
            at(in_angle_ + (out_angle_ - in_angle_) * param_);
            return param_;
        case kMiter:
            if (section_ == 0 || (section_ == 1 && clipped_)) {
                const Matrix33& v = imager.view_matrix();
                transform_point_to(v, miter_[section_][0].x, miter_[section_][0].y, first);
                transform_point_to(v, miter_[section_][1].x, miter_[section_][1].y, second);
                ++section_;
                return 0.0;
            }
            at(out_angle_);
            return 1.0;
    }
    return 1.0;
}

// Cap pieces.

CapPiece::CapPiece(Imager& imager, Stroke& s, StrokeRenderContext& context, StrokeBead* bead, bool is_start, int code)
    : StrokePiece(imager, s, context), bead_(bead), start_(is_start), code_(code) {
    prepare(imager);
}

void CapPiece::prepare(Imager& imager) {
    if (prepared_) return;
    prepared_ = true;
    const Vector2 tangent = bead_->tangent();
    CurvePoint t = curve_point(tangent);
    if (start_) t = {t.x * -1.0, t.y * -1.0};
    const Extent& e = world_extent_of(context_, bead_);
    bead_->edge_points(tangent, e, edge_[0], edge_[1]);
    const double g = e.width();
    // In plain numbers, as the point operators round them: each Vector2 temporary costs an out-of-line destructor.
    const CurvePoint q{t.x * (g / 2.0), t.y * (g / 2.0)};
    const CurvePoint a = turned_by_slope(q, e.left_slope), b = turned_by_slope(q, e.right_slope);
    outer_[0].x = edge_[0].x + a.x;
    outer_[0].y = edge_[0].y + a.y;
    outer_[1].x = edge_[1].x + b.x;
    outer_[1].y = edge_[1].y + b.y;
    const double res = imager.object_resolution();
    double h = 1.0;
    if (g >= res && g > 0.0) h = (kPi / 2.0) / (2.0 * std::acos((g - res) / g));
    step_ = h > 0.0 && std::isfinite(h) ? std::max(1.0 / h, 1.0 / kMaxArcSteps) : 1.0;
    const ColourLProfile& c = bead_->colour_profile();
    const OpacityLProfile& o = bead_->opacity_profile();
    table.emplace(c, c, o, o);
}

bool CapPiece::is_culled(const Imager& imager) const {
    const Matrix33& v = imager.view_matrix();
    int all = ~0;
    // Through one plain point: a list of copies and a Vector2 each cost out-of-line destructors.
    CurvePoint q;
    for (const CurvePoint* p : {&edge_[0], &edge_[1], &outer_[0], &outer_[1]}) {
        transform_point_to(v, p->x, p->y, q);
        all &= imager.outcode(q.x, q.y);
    }
    return all != 0;
}

inline void CapPiece::section(Imager& imager, CurvePoint& first, CurvePoint& second) const {
    const double x = start_ ? std::sin((1.0 - u_) * kPi / 2.0) : std::sin(u_ * kPi / 2.0);
    // In plain numbers, as map does.
    double ax = edge_[0].x + (outer_[0].x - edge_[0].x) * x, ay = edge_[0].y + (outer_[0].y - edge_[0].y) * x;
    double bx = edge_[1].x + (outer_[1].x - edge_[1].x) * x, by = edge_[1].y + (outer_[1].y - edge_[1].y) * x;
    if (code_ == 1) {
        const double mx = (ax + bx) * 0.5, my = (ay + by) * 0.5;
        const double r = std::sqrt(std::max(0.0, 1.0 - x * x));
        ax = mx + (ax - mx) * r;
        ay = my + (ay - my) * r;
        bx = mx + (bx - mx) * r;
        by = my + (by - my) * r;
    }
    const Matrix33& v = imager.view_matrix();
    transform_point_to(v, ax, ay, first);
    transform_point_to(v, bx, by, second);
}

void CapPiece::first_points(Imager& imager, CurvePoint& first, CurvePoint& second) {
    u_ = 0.0;
    section(imager, first, second);
}

inline double CapPiece::next_points(Imager& imager, CurvePoint& first, CurvePoint& second) {
    u_ = code_ == 1 ? std::min(1.0, u_ + step_) : 1.0;
    section(imager, first, second);
    return u_;
}

// Splitting.

namespace {
bool sharp(Knot* k) {
    if (k->corner()) return true;
    const Vector2 p = k->point();
    return (k->in_handle() - p).length_squared() < 1e-6 && (k->out_handle() - p).length_squared() < 1e-6;
}

// The largest piece, for the imager's pool.
constexpr std::size_t kPieceBytes = std::max({sizeof(SegmentPiece), sizeof(CornerPiece), sizeof(CapPiece)});

struct Splitter {
    Stroke& s;
    Imager& imager;
    StrokeRenderContext& ctx;
    StrokePieceList& out;
    SlotPool* pool = imager.piece_pool(kPieceBytes);

    void add(StrokePiece* p) {
        if (p == nullptr) return;
        if (!out.empty()) {
            out.back()->next = p;
            p->previous = out.back().get();
        }
        out.emplace_back_with([p](void* at) {
            ::new (at) std::unique_ptr<StrokePiece>(p);
            return true;
        });
    }
    void cap(StrokeBead* b, bool start) {
        const int code = static_cast<int>(s.field(start ? paint_flags::kStartCapShift : paint_flags::kEndCapShift));
        if (code == 1 || code == 2) add(new (pool) CapPiece(imager, s, ctx, b, start, code));
    }
    void corner(Knot* g) {
        if (s.italic() || !sharp(g)) return;
        switch (s.corner()) {
            case Stroke::kBevel: add(new (pool) CornerPiece(imager, s, ctx, g, CornerPiece::kBevel)); break;
            case Stroke::kRoundCorner: add(new (pool) CornerPiece(imager, s, ctx, g, CornerPiece::kRound)); break;
            case Stroke::kMiter: add(new (pool) CornerPiece(imager, s, ctx, g, CornerPiece::kMiter)); break;
            default: break;
        }
    }
    void segment(Knot* k, StrokeBead* a, StrokeBead* b, double t0, double t1) {
        add(new (pool) SegmentPiece(imager, s, ctx, k, a, b, t0, t1));
    }
    bool fail(int line, const char* text) {
        program_error_stream(kSource, line) << text;
        out.clear();
        return false;
    }
};
}  // namespace

bool split_stroke(Stroke& s, Imager& imager, StrokeRenderContext& ctx, StrokePieceList& pieces) {
    pieces.clear();
    // The extents a render takes are its own: none is held from a render before.
    ctx.extent_bead_count = 0;
    Splitter sp{s, imager, ctx, pieces};
    StrokeBead* first = s.first_bead();
    if (first == nullptr) return false;
    // The stroke's own flag first: most strokes are open, and the curve's is
    // found through a dynamic cast for every stroke of every frame.
    const bool closed = s.closed() && s.curve_is_closed();
    const bool fwd = s.forward();
    const bool single = first->next() == nullptr;
    if (!closed) sp.cap(first, true);
    for (StrokeBead* b = first; b != nullptr; b = b->next()) {
        StrokeBead* n = b->next();
        if (n == nullptr) {
            if (!closed) {
                sp.cap(b, false);
                return true;
            }
            n = first;
        }
        if (b->bead() == nullptr || n->bead() == nullptr || b->bead()->knot() == nullptr ||
            n->bead()->knot() == nullptr)
            return sp.fail(__LINE__, "Bad stroke or curve.\n");
        Knot* kb = b->bead()->knot();
        Knot* kn = n->bead()->knot();
        const double ub = b->bead()->t(), un = n->bead()->t();
        const bool around = (closed && single) || (fwd ? ub > un : ub < un);
        if (kb == kn && !around) {
            sp.segment(kb, b, n, ub, un);
            if (n == first) return true;
            continue;
        }
        sp.segment(kb, b, nullptr, ub, fwd ? 1.0 : 0.0);
        Knot* f = s.next_knot(kb);
        if (f == nullptr) return sp.fail(__LINE__, "Bad stroke or curve.\n");
        Knot* g = fwd ? f : kb;
        for (;;) {
            sp.corner(g);
            Knot* after = s.next_knot(f);
            if (f == kn) break;
            if (f == kb || after == nullptr) return sp.fail(__LINE__, "Missing bead!\n");
            sp.segment(f, nullptr, nullptr, fwd ? 0.0 : 1.0, fwd ? 1.0 : 0.0);
            if (fwd) {
                g = after;
                f = after;
            } else {
                g = f;
                f = after;
            }
        }
        sp.segment(kn, nullptr, n, fwd ? 0.0 : 1.0, un);
        if (n == first) return true;
    }
    return true;
}
