/*
 * Represents a plane transformation as a scale, then an offset, then a rotation about the origin,
 * with flags for the parts in use. The matrices for both directions are built when a point first
 * needs them and reused until a change clears the cache flags. Any code that alters the offset,
 * angle or scale must therefore clear those flags too.
 */
#include "TransformOb.h"

#include <new>

#include "QORClass.h"

QOR_DEFINE_CLASS(TransformOb, "QORObject", -1)

TransformOb::TransformOb(const TransformOb& other) : QORObject(other) { *this = other; }

TransformOb& TransformOb::operator=(const TransformOb& other) {
    if (this == &other) return *this;
    flags_ = other.flags_;
    offset_ = other.offset_;
    angle_ = other.angle_;
    scale_ = other.scale_;
    cache_flags_ = other.cache_flags_;
    // A matrix is copied only when its flag says it has been built; otherwise its contents mean
    // nothing.
    if (cache_flags_ & kForwardValid) forward_ = other.forward_;
    if (cache_flags_ & kInverseValid) inverse_ = other.inverse_;
    if (scale_ == 0.0) {
        scale_ = 1.0;
        cache_flags_ = 0;  // the cached matrices were made with the old scale
    }
    return *this;
}

// The flags come first because they decide which fields follow, in the same order as in storer.
// The matrices are not streamed and are rebuilt on demand.
TransformOb::TransformOb(QORIStream& in) : QORObject(in) {
    in >> flags_;
    if (flags_ & kTranslation) {
        // Read in place: the stream may keep the offset's address as a back reference.
        offset_.~Vector2();
        ::new (static_cast<void*>(&offset_)) Vector2(in);
    }
    if (flags_ & kRotation) in >> angle_;
    if (flags_ & kScale) in >> scale_;
    if (scale_ == 0.0) scale_ = 1.0;
}

void TransformOb::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << flags_;
    if (flags_ & kTranslation) out.store(offset_);
    if (flags_ & kRotation) out << angle_;
    if (flags_ & kScale) out << scale_;
}

void TransformOb::reset() { set(0, Vector2(), 0.0, 1.0); }

void TransformOb::set_translation(const Vector2& t) { set(kTranslation, t, 0.0, 1.0); }

// Arguments without their flag are replaced by neutral values, which lets build_matrix use all
// three parts without checking flags.
void TransformOb::set(int flags, const Vector2& offset, double angle, double scale) {
    flags_ = flags;
    offset_ = (flags & kTranslation) ? offset : Vector2();
    angle_ = (flags & kRotation) ? angle : 0.0;
    scale_ = (flags & kScale) ? scale : 1.0;
    cache_flags_ = 0;
}

void TransformOb::build_matrix() {
    Matrix33 r, t, s;
    r.set_rotation_about(angle_, Vector2());
    t.set_translation(offset_);
    s.set_scale(Vector2(scale_, scale_));
    // The rightmost matrix acts first, so a point is scaled, moved and then rotated.
    forward_ = multiply(r, multiply(t, s));
    cache_flags_ |= kForwardValid;
}

void TransformOb::build_inverse() {
    if (!(cache_flags_ & kForwardValid)) build_matrix();
    inverse_ = forward_;
    // A singular matrix stays as it is: the inverse is then the forward matrix.
    inverse_.invert();
    cache_flags_ |= kInverseValid;
}

// Makes this transformation apply first and b second.
void TransformOb::compose(const TransformOb& b) {
    if (b.flags_ == 0) return;
    if (flags_ == 0) {
        *this = b;
        return;
    }
    // B(A(p)) = R(a + b) * (sa sb p + sb ta + R(-a) tb).
    offset_ = b.scale_ * offset_ + b.offset_.rotated(-angle_);
    angle_ += b.angle_;
    scale_ *= b.scale_;
    flags_ |= b.flags_;
    cache_flags_ = 0;
}

void TransformOb::precompose(const TransformOb& other) {
    TransformOb result(other);
    result.compose(*this);
    *this = result;
}

void TransformOb::invert() {
    if (flags_ & kTranslation) offset_ = -offset_;
    if (flags_ & kRotation) angle_ = -angle_;
    if (flags_ & kScale) scale_ = scale_ == 0.0 ? 1.0 : 1.0 / scale_;
    // The angle and scale are already inverted here, so this turns by the original angle and the
    // next line divides by the original scale. Scale 2 with offset (4, 0) becomes scale 0.5 with
    // offset (-2, 0): 1 maps to 6 and back to 1.
    if ((flags_ & kTranslation) && (flags_ & kRotation)) offset_ = offset_.rotated(-angle_);
    if ((flags_ & kTranslation) && (flags_ & kScale)) offset_ = offset_ * scale_;
    cache_flags_ = 0;
}

// Not const, since it may fill the cache. The shortcuts need exactly one flag, so combined parts
// and plain rotations go through the matrix.
Vector2 TransformOb::transform_point(const Vector2& p) {
    if (flags_ == 0) return p;
    if (flags_ == kTranslation) return p + offset_;
    if (flags_ == kScale) return p * scale_;
    if (!(cache_flags_ & kForwardValid)) build_matrix();
    return ::transform_point(forward_, p);
}

Vector2 TransformOb::inverse_transform_point(const Vector2& p) {
    if (flags_ == 0) return p;
    if (flags_ == kTranslation) return p - offset_;
    if (flags_ == kScale) return p / scale_;
    // Builds the forward matrix as well if that is missing.
    if (!(cache_flags_ & kInverseValid)) build_inverse();
    return ::transform_point(inverse_, p);
}
