// Free functions on cubic Bezier segments given by four control points: exact
// and table-driven evaluation, derivative, subdivision, sub-curves, nearest
// point, arc length, walking a distance, polynomial roots and planar predicates.
#pragma once
#include "Vector.h"

// Result of the nearest-point search on one segment.
struct NearestOnCurve {
    Vector2 point;
    double t = 0.0;
    double distance_squared = 0.0;
};

// B(t), exact; any t extends the polynomial.
Vector2 bezier_point(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                     double t);
inline Vector2 bezier_point(const Vector2 v[4], double t) { return bezier_point(v[0], v[1], v[2], v[3], t); }

// B at the start of the 1/16384-wide step holding t, from a Bernstein table
// built on first use; t is clamped into [0, 1].
Vector2 bezier_point_fast(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                          double t);

// B'(t) / 3.
Vector2 bezier_derivative_third(const Vector2& p0, const Vector2& p1, const Vector2& p2,
                                const Vector2& p3, double t);

// De Casteljau on a polygon of degree n (at most 5): the point at t, and the two
// sub-polygons when left or right is given.
Vector2 bezier_split(const Vector2* v, int n, double t, Vector2* left = nullptr, Vector2* right = nullptr);

// Replaces the four points by the part of the segment from t1 to t2.
void bezier_sub_curve(Vector2& p0, Vector2& p1, Vector2& p2, Vector2& p3, double t1, double t2);

// The point of the segment nearest to p.
NearestOnCurve bezier_nearest_point(Vector2 p, const Vector2 v[4]);

// Arc length from t0 to t1 by the 8-point Gauss-Legendre rule.
double bezier_arc_length(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                         double t0, double t1);

// Walks distance d from t0 towards t = 1. True, with t set and d unchanged, when
// the distance is reached on this segment; otherwise t = 1 and d is reduced by
// the length walked.
bool bezier_step_along(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3,
                       double t0, double& t, double& d);

// Real roots of a x^2 + b x + c; their number.
int solve_quadratic(double a, double b, double c, double& r1, double& r2);
// Real roots of a x^3 + b x^2 + c x + d in a fixed, unsorted order; their number.
int solve_cubic(double a, double b, double c, double d, double& r1, double& r2, double& r3);
double cube_root(double x);
bool is_zero(double x);

inline double cross(const Vector2& u, const Vector2& v) { return u.x * v.y - u.y * v.x; }
inline double dot(const Vector2& u, const Vector2& v) { return u.x * v.x + u.y * v.y; }
// Turn direction of p0 -> p1 -> p2: +1, 0 or -1.
int ccw(const Vector2& p0, const Vector2& p1, const Vector2& p2);
// Whether segment p1-p2 meets segment p3-p4 (touching counts).
bool segments_intersect(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4);
