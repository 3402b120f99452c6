/*
 * Converts between a dragged quadrilateral and the parameters of a perspective node.
 * solve_matrix() maps the reference rectangle to the unit square and that square onto the quad,
 * then widens the result to a 4 by 4 placement. matrix_to_parameters() takes such a matrix apart:
 * first the two tilts, from the perspective row, then rotation, scales and shear from what is
 * left.
 */
#include "QuadSolve.h"

#include <cmath>

#include "BezierGeometry.h"
#include "CNodeTiltOp.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kProjectionDistance = -1.0;

// Into (-pi/2, pi/2] by a half turn.
double half_turn_range(double a) {
    while (a > kPi / 2) a -= kPi;
    while (a <= -kPi / 2) a += kPi;
    // For example 3 pi / 4 becomes -pi / 4, and -pi / 2 becomes pi / 2.
    return a;
}

}  // namespace

bool diagonals_cross(const Quad& q) { return segments_intersect(q[0], q[2], q[1], q[3]); }

bool solve_matrix(const QORRectangle& reference, const Quad& q, Matrix44& out) {
    const double w = reference.width(), h = reference.height();
    // Written as "not greater than zero" so that NaN is refused too.
    if (!(std::fabs(w) > 0) || !(std::fabs(h) > 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
    // The unit square onto the quad, in closed form.
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dx3 = q[0].x - q[1].x + q[2].x - q[3].x;
    const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y, dy3 = q[0].y - q[1].y + q[2].y - q[3].y;
    double g = 0, k = 0;
    // Both differences are zero for a parallelogram; the map is then affine, and g and k stay 0.
    if (dx3 != 0 || dy3 != 0) {
        const double det = dx1 * dy2 - dx2 * dy1;
        // The determinant vanishes when corners 1, 2 and 3 lie on a line.
        if (!(std::fabs(det) > 1e-12)) return false;
        g = (dx3 * dy2 - dx2 * dy3) / det;
        k = (dx1 * dy3 - dx3 * dy1) / det;
    }
    const Matrix33 square(q[1].x - q[0].x + g * q[1].x, q[3].x - q[0].x + k * q[3].x, q[0].x,
                          q[1].y - q[0].y + g * q[1].y, q[3].y - q[0].y + k * q[3].y, q[0].y, g, k, 1);
    // With min x 10 and width 20, x = 10 goes to 0 and x = 30 to 1.
    const Matrix33 to_unit(1 / w, 0, -reference.min_x() / w, 0, 1 / h, -reference.min_y() / h, 0, 0, 1);
    const Matrix33 m = multiply(square, to_unit);
    // Three corners on a line fold the plane: no homography reaches the quad.
    Matrix33 check = m;
    if (!check.invert()) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m.at(i, j))) return false;
    // Written only after every check, so a failed solve leaves the caller's matrix as it was.
    out = placement_of(m);
    return true;
}

PerspectiveParameters matrix_to_parameters(const Matrix44& n) {
    Matrix44 m = n;
    // Kept apart because the loop overwrites this element. Dividing by it removes the free scale
    // of a homography.
    const double w = m.at(3, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.elem(i, j) /= w;
    const double d = kProjectionDistance;
    const double f = m.at(0, 0) - m.at(3, 0) * m.at(0, 3), g = m.at(0, 1) - m.at(3, 1) * m.at(0, 3);
    const double h = m.at(1, 0) - m.at(3, 0) * m.at(1, 3), l = m.at(1, 1) - m.at(3, 1) * m.at(1, 3);
    const double p = -m.at(3, 0) * d, q = -m.at(3, 1) * d;
    PerspectiveParameters r;
    double f2 = m.at(0, 0), g2 = m.at(0, 1), h2 = m.at(1, 0), l2 = m.at(1, 1);
    // Without a perspective row both tilts stay 0, and the plain 2 by 2 block goes on to the next
    // stage.
    if (std::fabs(p) >= 1e-9 || std::fabs(q) >= 1e-9) {
        const double b = half_turn_range(kPi / 2 - std::atan2(f * l - h * g, p * l - q * h));
        const double S = std::sin(b), K = std::cos(b);
        f2 = S * p + K * f;
        g2 = S * q + K * g;
        // Uses the larger of l and h, so the angle does not rest on a term near zero.
        const double e = half_turn_range(std::fabs(l) >= std::fabs(h) ? kPi / 2 - std::atan2(l, K * q - S * g)
                                                                        : kPi / 2 - std::atan2(h, K * p - S * f));
        r.y_angle = b;
        r.x_angle = -e;
        l2 = l / std::cos(e);
        h2 = h / std::cos(e);
    }
    // Limited to a half turn, so a flip shows in the scale: h2 = 0 and l2 = -1 give z = 0 and a y
    // scale of -1.
    const double z = half_turn_range(kPi / 2 - std::atan2(l2, h2));
    const double c = std::cos(z), s = std::sin(z);
    r.z_angle = z;
    r.y_scale = h2 * s + l2 * c;
    r.x_scale = c * f2 - s * g2;
    r.shear_factor = r.y_scale != 0 ? (f2 * s + c * g2) / r.y_scale : 0.0;
    r.ew = m.at(0, 3);
    r.ns = m.at(1, 3);
    return r;
}
