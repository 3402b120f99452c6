/*
 * Maps points through a 2x2 matrix followed by a shift to an origin, and back through a cached
 * inverse. The place functions turn points or directions into a matrix and origin; set_placement
 * stores them and marks the inverse stale, so that unapply computes it at the next use.
 */
#include "AttachTransform.h"

#include <cmath>

#include "QORClass.h"

QOR_DEFINE_CLASS(AttachTransform, "ViewTransform", 55)

namespace {

// Scales first and turns afterwards: with 90 degrees, sx 2 and sy 1, the point (1,0) goes to
// (0,2).
Matrix22 rotation_scaled(double angle, double sx, double sy) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Matrix22(c * sx, -s * sy, s * sx, c * sy);
}

}  // namespace

AttachTransform::AttachTransform(QORIStream& in) : ViewTransform(in), origin_(in), matrix_(in) {
    if (in.error() != 0) return;
    bool finite = std::isfinite(origin_.x) && std::isfinite(origin_.y);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) finite = finite && std::isfinite(matrix_.elem(r, c));
    // One NaN or infinity here would spread to each point mapped later, so the read fails instead.
    if (!finite) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

void AttachTransform::storer(QOROStream& out) const {
    ViewTransform::storer(out);
    out.store(origin_);
    out.store(matrix_);
}

QORObject* AttachTransform::copy() const {
    auto* t = new AttachTransform;
    t->origin_ = origin_;
    t->matrix_ = matrix_;
    t->placed_ = placed_;
    return t;
}

Vector2 AttachTransform::apply(const Vector2& v) const { return matrix_ * v + origin_; }

Vector2 AttachTransform::unapply(const Vector2& v) const {
    if (inverse_stale_) {
        inverse_ = matrix_;
        inverse_.invert();
        inverse_stale_ = false;
    }
    return inverse_ * (v - origin_);
}

void AttachTransform::set_placement(const Vector2& origin, const Matrix22& m) {
    origin_ = origin;
    matrix_ = m;
    placed_ = true;
    inverse_stale_ = true;
}

// Local (0,0) lands on p and (1,0) on q. For p (1,1) and q (4,5) the length is 5; y is stretched
// by 5 too when uniform, otherwise it keeps its scale.
void AttachTransform::place_between(const Vector2& p, const Vector2& q, bool uniform) {
    const Vector2 d = q - p;
    const double length = std::hypot(d.x, d.y);
    set_placement(p, rotation_scaled(std::atan2(d.y, d.x), length, uniform ? length : 1.0));
}

void AttachTransform::place_along(const Vector2& p, const Vector2& direction) {
    set_placement(p, rotation_scaled(std::atan2(direction.y, direction.x), 1.0, 1.0));
}

void AttachTransform::place_at(const Vector2& p) { set_placement(p, Matrix22()); }

// The identity is its own inverse, so nothing is left stale.
void AttachTransform::place_identity() {
    origin_ = Vector2();
    matrix_ = Matrix22();
    inverse_ = Matrix22();
    placed_ = true;
    inverse_stale_ = false;
}
