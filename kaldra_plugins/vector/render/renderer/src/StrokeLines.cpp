#include "StrokeLines.h"

#include <algorithm>
#include <cmath>

#include "ProgramError.h"
#include "RendererDefaults.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/renderer/src/StrokeLines";
// Enough for a curve 4^20 times its tolerance; beyond it (far-off or hostile
// points) the pieces stay straight, so a flattening ends in at most 2^20 points.
constexpr int kFlattenGuard = 20;

bool degenerate(const CurvePoint& v) { return v.x * v.x + v.y * v.y < 1e-6; }

// As Vector2::normalised: (0, 0) when shorter than 1e-20.
CurvePoint unit(const CurvePoint& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(len > 1e-20)) return {};
    return {v.x / len, v.y / len};
}

template <class P>
CurvePoint minus(const P& a, const P& b) {
    return {a.x - b.x, a.y - b.y};
}

// The unit direction of the first of a, b, c that is not degenerate.
CurvePoint first_direction(const CurvePoint& a, const CurvePoint& b, const CurvePoint& c) {
    return unit(!degenerate(a) ? a : !degenerate(b) ? b : c);
}
}  // namespace

namespace {
struct FourPoints {
    CurvePoint p[4];
};
FourPoints four_points(const Vector2 s[4]) {
    return {{curve_point(s[0]), curve_point(s[1]), curve_point(s[2]), curve_point(s[3])}};
}
}  // namespace

CurveFlattener::CurveFlattener(const Vector2 s[4], double tolerance, StrokeRenderContext& context)
    : CurveFlattener(four_points(s).p, tolerance, context) {}

CurveFlattener::CurveFlattener(const CurvePoint c[4], double tolerance, StrokeRenderContext& context)
    : context_(context) {
    context_.flatness_tolerance = tolerance;
    cuts_.push_back(Cut{c[0], first_direction(minus(c[1], c[0]), minus(c[2], c[0]), minus(c[3], c[0])), 0.0});
    flatten(c);
    const size_t n = cuts_.size();
    if (total_ <= 1e-12) {
        // No length to share out: every cut stays at the start but the last.
        for (Cut& cut : cuts_) cut.fraction = 0.0;
    } else {
        double sum = 0.0;
        for (size_t i = 1; i + 1 < n; ++i) {
            sum += cuts_[i].fraction;
            cuts_[i].fraction = sum / total_;
        }
    }
    if (n > 1) cuts_[n - 1].fraction = 1.0;
}

#if defined(__SSE2__)
namespace {
// A point's x and y in one register, for the halvings below: each step of
// the flatness test and the split takes both coordinates in one instruction,
// rounding each as the scalar step does.
using Pair = __m128d;
inline Pair pair_of(const CurvePoint& p) { return _mm_set_pd(p.y, p.x); }
inline Pair swapped(Pair v) { return _mm_shuffle_pd(v, v, 1); }
// x * x + y * y, summed in that order.
inline double norm2(Pair v) {
    const Pair q = _mm_mul_pd(v, v);
    return _mm_cvtsd_f64(_mm_add_sd(q, _mm_unpackhi_pd(q, q)));
}
// The square root of a sum of squares, without the library's test for a
// negative argument, which such a sum never is.
inline double root(double x) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x))); }
inline Pair lerp(Pair a, Pair b, Pair t) { return _mm_add_pd(a, _mm_mul_pd(_mm_sub_pd(b, a), t)); }
inline CurvePoint point_of(Pair v) {
    CurvePoint p;
    _mm_storeu_pd(&p.x, v);
    return p;
}
// first_direction of the three differences.
inline CurvePoint first_direction_of(Pair a, Pair b, Pair c) {
    Pair v = a;
    double n = norm2(a);
    if (n < 1e-6) {
        v = b;
        n = norm2(b);
        if (n < 1e-6) {
            v = c;
            n = norm2(c);
        }
    }
    const double len = root(n);
    if (!(len > 1e-20)) return {};
    return point_of(_mm_div_pd(v, _mm_set1_pd(len)));
}
}  // namespace

void CurveFlattener::flatten(const CurvePoint c[4]) {
    // The halves still to flatten, the one on top next, with their depths: the
    // order of the halving's recursion, first half first, without a call for
    // every halving of every segment. The arithmetic is bezier_is_flat_of's
    // and split_bezier_of's, operation for operation.
    Pair stack[kFlattenGuard + 1][4];
    int depths[kFlattenGuard + 1];
    for (int i = 0; i < 4; ++i) stack[0][i] = pair_of(c[i]);
    depths[0] = 0;
    const double tolerance = context_.flatness_tolerance;
    const Pair sign = _mm_set1_pd(-0.0);
    int n = 1;
    while (n > 0) {
        Pair* s = stack[n - 1];
        const int depth = depths[n - 1];
        const Pair chord = _mm_sub_pd(s[3], s[0]);
        const Pair e1 = _mm_sub_pd(s[1], s[0]), e2 = _mm_sub_pd(s[3], s[2]);
        const double l = root(norm2(chord));
        // cx * ey - cy * ex for both handles, their absolute values against l * tolerance.
        const Pair p1 = _mm_mul_pd(chord, swapped(e1)), p2 = _mm_mul_pd(chord, swapped(e2));
        const Pair d = _mm_andnot_pd(sign, _mm_sub_pd(_mm_unpacklo_pd(p1, p2), _mm_unpackhi_pd(p1, p2)));
        const bool flat = _mm_movemask_pd(_mm_cmpgt_pd(d, _mm_set1_pd(l * tolerance))) == 0;
        if (flat || depth >= kFlattenGuard) {
            // The chord s0 - s3 of a piece cut at the guard has the same length as s3 - s0.
            cuts_.push_back(Cut{point_of(s[3]), first_direction_of(e2, _mm_sub_pd(s[3], s[1]), chord), l});
            total_ += l;
            --n;
            continue;
        }
        const Pair mid = _mm_sub_pd(s[1], s[2]);
        const Pair ends = _mm_sqrt_pd(_mm_set_pd(norm2(e2), norm2(e1)));
        const double l0 = _mm_cvtsd_f64(ends), l1 = root(norm2(mid)), l2 = _mm_cvtsd_f64(_mm_unpackhi_pd(ends, ends));
        const double total = l0 + l1 + l2;
        // A curve of coincident points splits in the middle.
        const Pair t = _mm_set1_pd(total > 1e-12 ? (l0 + 0.5 * l1) / total : 0.5);
        const Pair a = lerp(s[0], s[1], t), b = lerp(s[1], s[2], t), cc = lerp(s[2], s[3], t);
        const Pair dd = lerp(a, b, t), e = lerp(b, cc, t), m = lerp(dd, e, t);
        // The first half on top; the second overwrites the curve it is split from.
        Pair* first = stack[n];
        first[0] = s[0];
        first[1] = a;
        first[2] = dd;
        first[3] = m;
        s[0] = m;
        s[1] = e;
        s[2] = cc;
        depths[n - 1] = depths[n] = depth + 1;
        ++n;
    }
}
#else
void CurveFlattener::flatten(const CurvePoint c[4]) {
    // A control point left unset until written: the halvings write eight a
    // level, and CurvePoint's zeroing of each would come first.
    struct Point {
        double x, y;
    };
    // The halves still to flatten, the one on top next, with their depths: the
    // order of the halving's recursion, first half first, without a call and a
    // pair of zeroed halves for every halving of every segment.
    Point stack[kFlattenGuard + 1][4];
    int depths[kFlattenGuard + 1];
    for (int i = 0; i < 4; ++i) stack[0][i] = Point{c[i].x, c[i].y};
    depths[0] = 0;
    int n = 1;
    while (n > 0) {
        Point* s = stack[n - 1];
        const int depth = depths[n - 1];
        double chord = 0.0;
        const bool flat = bezier_is_flat_of(s, context_.flatness_tolerance, &chord);
        if (flat || depth >= kFlattenGuard) {
            if (!flat) {
                const CurvePoint d = minus(s[0], s[3]);
                chord = std::sqrt(d.x * d.x + d.y * d.y);
            }
            cuts_.push_back(Cut{CurvePoint{s[3].x, s[3].y},
                                first_direction(minus(s[3], s[2]), minus(s[3], s[1]), minus(s[3], s[0])), chord});
            total_ += chord;
            --n;
            continue;
        }
        // The second half overwrites the curve it is split from, which the split has read by then.
        split_bezier_of(s, stack[n], s);
        depths[n - 1] = depths[n] = depth + 1;
        ++n;
    }
}
#endif

void CurveFlattener::first(Vector2& point, Vector2& direction) {
    point.x = cuts_[0].point.x;
    point.y = cuts_[0].point.y;
    direction.x = cuts_[0].direction.x;
    direction.y = cuts_[0].direction.y;
    cursor_ = 1;
}

bool CurveFlattener::next(Vector2& point, Vector2& direction, double& fraction) {
    if (cursor_ >= count()) return false;
    const size_t i = static_cast<size_t>(cursor_++);
    point.x = cuts_[i].point.x;
    point.y = cuts_[i].point.y;
    direction.x = cuts_[i].direction.x;
    direction.y = cuts_[i].direction.y;
    fraction = cuts_[i].fraction;
    return true;
}

StrokeLines::StrokeLines(double tolerance, StrokeRenderContext& context) : context_(context) {
    context_.width_tolerance = tolerance;
}

bool StrokeLines::curved_edge_passes(const WidthCubic& c, double t0, double t1, double w0, double w1) const {
    const double b = (w1 - w0) / (t1 - t0);
    double roots[2];
    const int n = c.solve_slope(b, roots);
    const double lo = std::min(t0, t1), hi = std::max(t0, t1);
    for (int i = 0; i < n; ++i) {
        const double r = roots[i];
        if (r > lo && r < hi && std::fabs(c.at(r) - (w0 + (r - t0) * b)) > context_.width_tolerance) return false;
    }
    return true;
}

void StrokeLines::subdivide(const Segment& s, int m) {
    ++context_.depth;
    bool accept = true;
    if (context_.depth >= kDepthLimit) {
        // Once per build: a piece that cannot be approximated hits the limit on every branch.
        if (!limit_reported_) program_error_stream(kSource, 242) << "Depth limit exceeded" << '\n';
        limit_reported_ = true;
    } else {
        if (m == 0) {
            if (!turn_passes(s))
                accept = false;
            else
                m = 1;
        }
        if (accept && m == 1) {
            if (!edge_passes(*left_, s.t0, s.t1, s.l0, s.l1))
                accept = false;
            else
                m = 2;
        }
        if (accept && m == 2 && !edge_passes(*right_, s.t0, s.t1, s.r0, s.r1)) accept = false;
    }
    if (accept) {
        samples_.push_back(Sample{s.p1, s.d1, s.t1, s.l1, s.r1});
    } else {
        const double tm = 0.5 * (s.t0 + s.t1);
        const CurvePoint pm{(s.p0.x + s.p1.x) * 0.5, (s.p0.y + s.p1.y) * 0.5};
        const CurvePoint dm = unit({s.d0.x + s.d1.x, s.d0.y + s.d1.y});
        const double lm = left_->at(tm), rm = right_->at(tm);
        subdivide(Segment{s.p0, pm, s.d0, dm, s.t0, tm, s.l0, lm, s.r0, rm}, m);
        subdivide(Segment{pm, s.p1, dm, s.d1, tm, s.t1, lm, s.l1, rm, s.r1}, m);
    }
    --context_.depth;
}

bool StrokeLines::next(CurvePoint& point, CurvePoint& direction, double& param) {
    double left = 0.0, right = 0.0;
    return next(point, direction, param, left, right);
}

