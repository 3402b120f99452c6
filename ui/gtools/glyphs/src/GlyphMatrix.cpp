#include "GlyphMatrix.h"

#include <iostream>

Matrix44 inverse_or_identity(const Matrix44& m, const char* failure_text) {
    Matrix44 inverse = m;
    if (inverse.invert()) return inverse;
    std::cerr << (failure_text ? failure_text : "") << '\n';
    return Matrix44();
}
