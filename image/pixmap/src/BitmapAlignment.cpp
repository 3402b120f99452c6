/*
 * Turns a resolution, a position, two offsets and an angle into a similarity transform. base_point
 * and scene_point derive the translation, linear_part the rotation and scale, and matrix and
 * append_transform join them, as a 3x3 matrix or as a step composed into an existing transform.
 * Constructors and set_angle pass angles through normalised_angle, and a stream is read back with
 * the same fields that storer writes.
 */
#include "BitmapAlignment.h"

#include <cmath>
#include <numbers>

#include "QORClass.h"
#include "TransformOb.h"

QOR_DEFINE_CLASS(BitmapAlignment, "QORObject", -1)

namespace {

// Streams before this version hold the horizontal offset as an integer.
constexpr int kRealOffsetVersion = 122;

double read_double(QORIStream& in, double fallback) {
    double v = fallback;
    in >> v;
    return in.error() != 0 ? fallback : v;
}

double read_offset(QORIStream& in) {
    if (in.version() >= kRealOffsetVersion) return read_double(in, 0.0);
    int v = 0;
    in >> v;
    return in.error() != 0 ? 0.0 : v;
}

}  // namespace

double BitmapAlignment::normalised_angle(double angle) {
    // std::remainder of an infinite angle is NaN, so input that is not finite becomes 0 before any
    // arithmetic.
    if (!std::isfinite(angle)) return 0.0;
    // Both ends of the range are kept: pi and -pi come back unchanged. An angle of 3.5 pi becomes
    // -0.5 pi.
    constexpr double pi = std::numbers::pi;
    // Whole turns at once, so a huge angle does not loop for long.
    if (angle > pi || angle < -pi) angle = std::remainder(angle, 2.0 * pi);
    while (angle > pi) angle -= 2.0 * pi;
    while (angle < -pi) angle += 2.0 * pi;
    return angle;
}

BitmapAlignment::BitmapAlignment() : name_("Unknown") {}

BitmapAlignment::BitmapAlignment(double dpi, const Vector2& position, const char* name, double vertical_offset,
                                 double horizontal_offset, double angle)
    : dpi_(dpi),
      position_(position),
      name_(name),
      vertical_offset_(vertical_offset),
      horizontal_offset_(horizontal_offset),
      angle_(normalised_angle(angle)) {}

// C++ initialises members in the order the class declares them, whatever the order of this list,
// so the declarations must follow the sequence in which storer writes the fields.
BitmapAlignment::BitmapAlignment(QORIStream& in)
    : QORObject(in),
      dpi_(read_double(in, -1.0)),
      ratio_(read_double(in, 1.0)),
      position_(in),
      name_(in),
      vertical_offset_(read_double(in, 0.0)),
      horizontal_offset_(read_offset(in)),
      angle_(normalised_angle(read_double(in, 0.0))) {}

void BitmapAlignment::storer(QOROStream& out) const {
    out.note_version(kRealOffsetVersion);
    QORObject::storer(out);
    out << dpi_ << ratio_;
    out.store(position_);
    out.store(name_);
    out << vertical_offset_ << horizontal_offset_ << angle_;
}

QORObject* BitmapAlignment::copy() const { return new (std::nothrow) BitmapAlignment(*this); }

void BitmapAlignment::set_angle(double angle) { angle_ = normalised_angle(angle); }

Vector2 BitmapAlignment::base_point() const { return position_ - Vector2(0.0, vertical_offset_); }

Vector2 BitmapAlignment::scene_point() const { return base_point() + Vector2(480.0 * horizontal_offset_, 0.0); }

// Solves scene_point for the position. With offsets of 0.5 horizontal and 10 vertical, p = (300,
// 100) stores (60, 110), and scene_point then gives (60 + 240, 110 - 10) again.
void BitmapAlignment::set_scene_point(const Vector2& p) {
    position_ = Vector2(p.x - 480.0 * horizontal_offset_, p.y + vertical_offset_);
}

Matrix22 BitmapAlignment::linear_part(bool invert) const {
    Matrix22 rotation;
    rotation.set_rotation(angle_);
    Matrix22 scale;
    scale.set_scale(60.0 / dpi_);
    Matrix22 m = multiply(rotation, scale);
    if (invert) m.invert();
    return m;
}

Matrix33 BitmapAlignment::matrix(bool invert) const {
    Matrix33 m(linear_part(false), scene_point());
    // The whole matrix is inverted at once, because the inverse translation depends on the linear
    // part; passing invert to linear_part would leave the translation wrong.
    if (invert) m.invert();
    return m;
}

void BitmapAlignment::append_transform(TransformOb& transform, bool invert) const {
    // p -> R (s p) + t is the similarity R (s p + R^-1 t).
    TransformOb own;
    own.set(TransformOb::kTranslation | TransformOb::kRotation | TransformOb::kScale,
            scene_point().rotated(-angle_), angle_, 60.0 / dpi_);
    if (invert) own.invert();
    transform.precompose(own);
}
