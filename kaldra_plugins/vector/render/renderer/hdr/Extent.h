// The shape of a stroke at one bead: its two edge offsets from the curve, their
// slopes along the curve and the cross-section angle; and the cubic of one
// edge between two beads.
#pragma once
#include <cmath>

#include "QORObject.h"

// c3 s^3 + c2 s^2 + c1 s + c0 over the span fraction s.
struct WidthCubic {
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    double at(double s) const { return c0 + s * (c1 + s * (c2 + s * c3)); }
    // At most linear: no turning point.
    bool linear() const { return c2 == 0.0 && c3 == 0.0; }
    // c0 at every finite s >= +0, as at() gives it: c1, c2 and c3 are +0, so
    // each term adds +0, and c0 is finite and not -0, which would come out +0.
    bool constant() const {
        return c1 == 0.0 && !std::signbit(c1) && c2 == 0.0 && !std::signbit(c2) && c3 == 0.0 && !std::signbit(c3) &&
               std::isfinite(c0) && !(c0 == 0.0 && std::signbit(c0));
    }
    // Largest |p| at 0, 1 and the turning points strictly inside (0, 1).
    double max_abs() const;
    // Roots of p'(s) = x: their number (0 to 2), written to roots.
    int solve_slope(double x, double roots[2]) const;
    // The piece from a to b, run over [0, 1]. Inline, as hermite: every
    // segment piece takes both for each of its edges.
    void reparameterise(double a, double b) {
        // q(s) = p(a + d s), expanded.
        const double d = b - a;
        const double n0 = c0 + a * (c1 + a * (c2 + a * c3));
        const double n1 = d * (c1 + a * (2.0 * c2 + 3.0 * a * c3));
        const double n2 = d * d * (c2 + 3.0 * a * c3);
        const double n3 = d * d * d * c3;
        c0 = n0;
        c1 = n1;
        c2 = n2;
        c3 = n3;
    }
    // The Hermite cubic from w0 (tangent m0) to w1 (tangent m1).
    static WidthCubic hermite(double w0, double m0, double w1, double m1) {
        WidthCubic c;
        c.c0 = w0;
        c.c1 = m0;
        c.c2 = 3.0 * (w1 - w0) - 2.0 * m0 - m1;
        c.c3 = 2.0 * (w0 - w1) + m0 + m1;
        return c;
    }
};

class Extent : public QORObject {
    QOR_DECLARE_CLASS(Extent)
public:
    Extent() = default;
    Extent(double l, double r, double ls = 0, double rs = 0, double a = 0)
        : left(l), right(r), left_slope(ls), right_slope(rs), angle(a) {}
    // The Hermite blend of a and b at fraction s over a span of length h.
    Extent(const Extent& a, const Extent& b, double s, double h);
    Extent(const Extent&) = default;
    Extent& operator=(const Extent&) = default;
    explicit Extent(QORIStream& in);
    // Reads an embedded extent into this one.
    void read_in_place(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new Extent(*this); }

    double width() const;
    void copy_widths(const Extent& o) {
        left = o.left;
        right = o.right;
        left_slope = o.left_slope;
        right_slope = o.right_slope;
    }
    void copy_angle(const Extent& o) { angle = o.angle; }
    Extent& operator+=(const Extent& o);
    Extent& operator-=(const Extent& o);
    Extent& operator*=(double f);
    // The same stroke walked the other way.
    void reverse();
    static double max_offset(const Extent& a, const Extent& b, double h);

    double left = 0, right = 0, left_slope = 0, right_slope = 0, angle = 0;
};
