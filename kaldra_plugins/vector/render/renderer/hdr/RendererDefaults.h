// Renderer-wide defaults (flattening tolerance, default stroke width, the
// paint-cache stamp) and the cubic Bezier flatness test and split that fills
// and strokes flatten their curves with.
#pragma once
#include <cmath>

#include "Vector.h"

double flatness_tolerance();
void set_flatness_tolerance(double t);
constexpr double kDefaultStrokeWidth = 2.0;
constexpr int kPaintCacheStamp = 1;

// True, with the chord length, when p1 and p2 lie within the tolerance of the chord p0-p3.
bool bezier_is_flat(const Vector2 p[4], double tolerance, double* length);
// Split half way along the control polygon by de Casteljau's construction.
void split_bezier(const Vector2 p[4], Vector2 first[4], Vector2 second[4]);

// A control point as plain numbers: the flattening recursions make and drop
// eight a level, and a Vector2 costs a constructor and an out-of-line
// destructor each. The arithmetic below is the same for both point types.
struct CurvePoint {
    double x = 0.0, y = 0.0;
};
inline CurvePoint curve_point(const Vector2& p) { return {p.x, p.y}; }

template <class P>
bool bezier_is_flat_of(const P p[4], double tolerance, double* length) {
    const double cx = p[3].x - p[0].x, cy = p[3].y - p[0].y;
    const double l = std::sqrt(cx * cx + cy * cy);
    const double d1 = std::fabs(cx * (p[1].y - p[0].y) - cy * (p[1].x - p[0].x));
    const double d2 = std::fabs(cx * (p[3].y - p[2].y) - cy * (p[3].x - p[2].x));
    // Either above the bound, as their fmax would be: fmax is a library call for every test.
    const double bound = l * tolerance;
    if (d1 > bound || d2 > bound) return false;
    if (length) *length = l;
    return true;
}

template <class P>
void split_bezier_of(const P p[4], P first[4], P second[4]) {
    auto distance = [](const P& a, const P& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    auto lerp = [](const P& a, const P& b, double t) { return P{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    const double l0 = distance(p[0], p[1]), l1 = distance(p[1], p[2]), l2 = distance(p[2], p[3]);
    const double total = l0 + l1 + l2;
    // A curve of coincident points splits in the middle.
    const double t = total > 1e-12 ? (l0 + 0.5 * l1) / total : 0.5;
    const P a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
    const P d = lerp(a, b, t), e = lerp(b, c, t), m = lerp(d, e, t);
    first[0] = p[0];
    first[1] = a;
    first[2] = d;
    first[3] = m;
    second[0] = m;
    second[1] = e;
    second[2] = c;
    second[3] = p[3];
}
