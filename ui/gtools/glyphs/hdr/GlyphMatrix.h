// Inverting the transforms of the glyph tree: a matrix that cannot be inverted
// is reported with the caller's text and the identity stands in for it.
#pragma once
#include "Matrix.h"
#include "Vector.h"

// What a cursor reports when its matrix cannot be inverted.
inline constexpr const char* kGlyphInvertFailed = "Invert failed for glyph";
// What a drag step and the end of a drag report for a singular drag matrix.
inline constexpr const char* kGlyphDragInvertFailed = "Glyph Instance drag invert matrix failed";
inline constexpr const char* kGlyphFinishedDragInvertFailed = "Glyph Instance finished drag invert matrix failed";

// The inverse of m; when m is singular, failure_text and a line feed go to the
// error output and the identity is returned.
Matrix44 inverse_or_identity(const Matrix44& m, const char* failure_text);
// The same, telling whether m could be inverted.
bool inverse_of(const Matrix44& m, Matrix44& inverse, const char* failure_text);
// The inverse of a 2D affine matrix (depth passed through) in closed form,
// for hot paths; false, inverse untouched, for any other or a nearly singular
// matrix, which the general inversion is left to judge.
bool affine_inverse_of(const Matrix44& m, Matrix44& inverse);

// The canvas point seen through the inverse of a cursor's matrix as a ray
// along the depth axis, where that ray meets the local plane z = 0.
Vector2 canvas_to_local_through(const Matrix44& inverse, const Vector2& canvas_point);
