/*
 * Turns one pointer drag into the matrix it means for a glyph. set_points keeps the start and
 * current points in canvas coordinates, and matrix_for takes them, with the pin, into the local
 * space of the given cursor, so that one record serves glyphs with different transforms. The mode
 * then picks a translation, rotation, mirror or scale.
 */
#include "GlyphDragRecord.h"

#include <cmath>

#include "GlyphCanvas.h"

namespace {

Matrix33 translation(const Vector2& t) { return Matrix33(1, 0, t.x, 0, 1, t.y, 0, 0, 1); }
Matrix33 rotation(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return Matrix33(c, -s, 0, s, c, 0, 0, 0, 1);
}

// m applied about the pin, after turning the direction theta onto the x axis.
Matrix33 along(double theta, const Vector2& pin, double sx, double sy) {
    // Matrices apply right to left: a point is first moved so that the pin is the origin, and
    // moved back last.
    Matrix33 m = multiply(translation(pin), rotation(theta));
    m = multiply(m, Matrix33(sx, 0, 0, 0, sy, 0, 0, 0, 1));
    m = multiply(m, rotation(-theta));
    return multiply(m, translation({-pin.x, -pin.y}));
}

}  // namespace

void GlyphDragRecord::set_points(const Vector2& start, const Vector2& current) {
    start_ = start;
    current_ = current;
}

Matrix44 GlyphDragRecord::matrix_for(GlyphCanvas& cursor) const {
    if (mode_ == kNone) return Matrix44();
    const Vector2 s = cursor.canvas_to_local(start_);
    const Vector2 c = cursor.canvas_to_local(current_);
    const Vector2 p = cursor.canvas_to_local(pin_);
    const double cx = c.x - p.x, cy = c.y - p.y, sx = s.x - p.x, sy = s.y - p.y;
    const double theta = use_fixed_angle_ ? fixed_angle_ : std::atan2(cy, cx);
    const double from_pin = std::hypot(sx, sy);
    // A scaling measured from the pin itself has no ratio.
    const double k = from_pin > 0.0 ? std::hypot(cx, cy) / from_pin : 1.0;
    switch (mode_) {
    case kTranslate:
        return Matrix44(translation({c.x - s.x, c.y - s.y}));
    case kRotate: {
        const Matrix33 m = multiply(multiply(translation(p), rotation(std::atan2(cy, cx) - std::atan2(sy, sx))),
                                    translation({-p.x, -p.y}));
        return Matrix44(m);
    }
    case kMirror:
        // Flipping y in the turned frame leaves the line through the pin at theta fixed.
        return Matrix44(along(theta, p, 1.0, -1.0));
    case kUniformScale:
        return Matrix44(along(0.0, p, k, k));
    case kDirectionalScale:
        return Matrix44(along(theta, p, k, 1.0));
    case kAreaScale:
        // The cross axis gets the inverse factor to keep the area: a start 5 from the pin and a
        // current point 10 from it give 2 along and 0.5 across.
        return Matrix44(along(theta, p, k, k > 0.0 ? 1.0 / k : 1.0));
    default:
        return Matrix44();
    }
}
