#include "GlyphMatrix.h"

#include <iostream>

Matrix44 inverse_or_identity(const Matrix44& m, const char* failure_text) {
    Matrix44 inverse = m;
    if (inverse.invert()) return inverse;
    std::cerr << (failure_text ? failure_text : "") << '\n';
    return Matrix44();
}

Vector2 canvas_to_local_through(const Matrix44& inverse, const Vector2& p) {
    const Vector4 a = inverse * Vector4(p.x, p.y, 0.0, 1.0);
    const Vector4 d = inverse * Vector4(0.0, 0.0, 1.0, 0.0);
    // A ray parallel to the plane meets it nowhere: take the point itself.
    const double t = d.value(2) != 0.0 ? -a.value(2) / d.value(2) : 0.0;
    double w = a.value(3) + t * d.value(3);
    if (w == 0.0) w = 1.0;
    return {(a.value(0) + t * d.value(0)) / w, (a.value(1) + t * d.value(1)) / w};
}
