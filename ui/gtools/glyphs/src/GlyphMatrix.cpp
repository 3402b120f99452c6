/*
 * Inverts 4 by 4 matrices and uses an inverse to bring canvas points back to a glyph's plane.
 * inverse_of is the general way and falls back to the identity with a line on std::cerr.
 * affine_inverse_of works plain 2D matrices out directly and returns false for others, leaving its
 * output untouched. canvas_to_local_through expects the inverse, not the matrix itself.
 */
#include "GlyphMatrix.h"

#include <algorithm>
#include <cmath>
#include <iostream>

bool inverse_of(const Matrix44& m, Matrix44& inverse, const char* failure_text) {
    inverse = m;
    if (inverse.invert()) return true;
    std::cerr << (failure_text ? failure_text : "") << '\n';
    inverse = Matrix44();
    return false;
}

bool affine_inverse_of(const Matrix44& m, Matrix44& inverse) {
    // z has to pass through unchanged and w stay 1, otherwise the 2 by 2 formula below does not
    // hold.
    if (m.at(0, 2) != 0.0 || m.at(1, 2) != 0.0 || m.at(2, 0) != 0.0 || m.at(2, 1) != 0.0 || m.at(2, 2) != 1.0 ||
        m.at(2, 3) != 0.0 || m.at(3, 0) != 0.0 || m.at(3, 1) != 0.0 || m.at(3, 2) != 0.0 || m.at(3, 3) != 1.0)
        return false;
    const double a = m.at(0, 0), b = m.at(0, 1), c = m.at(1, 0), d = m.at(1, 1);
    const double tx = m.at(0, 3), ty = m.at(1, 3);
    const double det = a * d - b * c;
    const double big = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
    // The limit grows with the entries, so evenly small scales still invert. Written as a negated
    // test, it also turns down the all-zero matrix.
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-12 * big * big)) return false;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The move is undone in the inverse's own scale: scales 2 and 4 with a move of (10, 20) give
    // 0.5 and 0.25 with a move of (-5, -5).
    const double itx = -(ia * tx + ib * ty), ity = -(ic * tx + id * ty);
    if (!std::isfinite(itx) || !std::isfinite(ity)) return false;
    inverse = Matrix44();
    inverse.elem(0, 0) = ia;
    inverse.elem(0, 1) = ib;
    inverse.elem(0, 3) = itx;
    inverse.elem(1, 0) = ic;
    inverse.elem(1, 1) = id;
    inverse.elem(1, 3) = ity;
    return true;
}

Matrix44 inverse_or_identity(const Matrix44& m, const char* failure_text) {
    Matrix44 inverse;
    inverse_of(m, inverse, failure_text);
    return inverse;
}

// The canvas point stands for a ray along z; the result is where that ray crosses the local plane
// z = 0, after the divide by w.
Vector2 canvas_to_local_through(const Matrix44& inverse, const Vector2& p) {
    // a = I (p.x, p.y, 0, 1); d = I (0, 0, 1, 0), the third column.
    const Matrix44& m = inverse;
    // The usual 2D case, depth passed through: the ray meets the plane at once.
    if (m.at(2, 0) == 0.0 && m.at(2, 1) == 0.0 && m.at(2, 3) == 0.0 && m.at(3, 0) == 0.0 && m.at(3, 1) == 0.0 &&
        m.at(3, 3) == 1.0 && m.at(2, 2) != 0.0)
        return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 3), m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 3)};
    double a[4], d[4];
    for (int r = 0; r < 4; ++r) {
        a[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 3);
        d[r] = m.at(r, 2);
    }
    // A ray parallel to the plane meets it nowhere: take the point itself.
    const double t = d[2] != 0.0 ? -a[2] / d[2] : 0.0;
    double w = a[3] + t * d[3];
    // A zero w has no finite point, so the undivided one is returned.
    if (w == 0.0) w = 1.0;
    return {(a[0] + t * d[0]) / w, (a[1] + t * d[1]) / w};
}
