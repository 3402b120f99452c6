/*
 * Holds the left and right offsets of a stroke's edges with their slopes and an angle, and blends,
 * mirrors, adds and stores them. Between two extents each side follows a cubic Hermite curve while
 * the angle runs linearly. The same cubic gives the widest offset over a span, found by solving
 * for where its slope is zero.
 */
#include "Extent.h"

#include <algorithm>
#include <cmath>

#include "QORClass.h"

QOR_DEFINE_CLASS(Extent, "QORObject", -1)

double WidthCubic::max_abs() const {
    // The largest value lies at an end or at a turning point strictly inside the span, so only
    // these are tried.
    double m = std::max(std::fabs(at(0.0)), std::fabs(at(1.0)));
    double roots[2];
    const int n = solve_slope(0.0, roots);
    for (int i = 0; i < n; ++i)
        if (roots[i] > 0.0 && roots[i] < 1.0) m = std::max(m, std::fabs(at(roots[i])));
    return m;
}

// Solves c1 + 2*c2*t + 3*c3*t*t = x and returns the number of roots, which may lie outside 0 to 1.
// A constant slope returns 0 even when it equals x.
int WidthCubic::solve_slope(double x, double roots[2]) const {
    if (c3 != 0.0) {
        const double disc = c2 * c2 - 3.0 * c3 * (c1 - x);
        if (disc < 0.0) return 0;
        if (disc == 0.0) {
            roots[0] = -c2 / (3.0 * c3);
            return 1;
        }
        const double r = std::sqrt(disc);
        roots[0] = (r - c2) / (3.0 * c3);
        roots[1] = (-c2 - r) / (3.0 * c3);
        return 2;
    }
    if (c2 != 0.0) {
        roots[0] = (x - c1) / (2.0 * c2);
        return 1;
    }
    return 0;
}

Extent::Extent(const Extent& a, const Extent& b, double s, double h) {
    auto side = [&](double w0, double s0, double w1, double s1, double& w, double& slope) {
        // Slopes are per unit of length, so they are multiplied by h for the cubic's 0 to 1
        // parameter and divided by it again below.
        const WidthCubic c = WidthCubic::hermite(w0, h * s0, w1, h * s1);
        w = c.at(s);
        // A span of no length keeps the slope it starts with.
        slope = h != 0.0 ? (c.c1 + s * (2.0 * c.c2 + 3.0 * s * c.c3)) / h : s0;
    };
    side(a.left, a.left_slope, b.left, b.left_slope, left, left_slope);
    side(a.right, a.right_slope, b.right, b.right_slope, right, right_slope);
    angle = (1.0 - s) * a.angle + s * b.angle;
}

Extent::Extent(QORIStream& in) : QORObject(in) { in >> left >> right >> left_slope >> right_slope >> angle; }

void Extent::read_in_place(QORIStream& in) {
    in.register_object(this);
    in >> left >> right >> left_slope >> right_slope >> angle;
}

void Extent::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << left << right << left_slope << right_slope << angle;
}

double Extent::width() const { return std::fabs(right - left); }

Extent& Extent::operator+=(const Extent& o) {
    left += o.left;
    right += o.right;
    left_slope += o.left_slope;
    right_slope += o.right_slope;
    angle += o.angle;
    return *this;
}

Extent& Extent::operator-=(const Extent& o) {
    left -= o.left;
    right -= o.right;
    left_slope -= o.left_slope;
    right_slope -= o.right_slope;
    angle -= o.angle;
    return *this;
}

Extent& Extent::operator*=(double f) {
    left *= f;
    right *= f;
    left_slope *= f;
    right_slope *= f;
    angle *= f;
    return *this;
}

void Extent::reverse() {
    // Saved first, because left and its slope are overwritten before the right side needs them.
    const double l = left, ls = left_slope;
    left = -right;
    right = -l;
    left_slope = -right_slope;
    right_slope = -ls;
    angle = -angle;
}

double Extent::max_offset(const Extent& a, const Extent& b, double h) {
    const double l = WidthCubic::hermite(a.left, h * a.left_slope, b.left, h * b.left_slope).max_abs();
    const double r = WidthCubic::hermite(a.right, h * a.right_slope, b.right, h * b.right_slope).max_abs();
    return std::max(0.0, std::max(l, r));
}
