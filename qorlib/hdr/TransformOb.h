// TransformOb: a 2D similarity transform (translation, rotation, uniform
// scale) held as its parameters, with flags saying which are in use. A point p
// maps to R(angle) * (scale * p + offset). The equivalent Matrix33 and its
// inverse are built lazily and cached; points take the cheapest path the flags
// allow. Composition and inversion keep parameter form.
#pragma once
#include "Matrix.h"
#include "Vector.h"

class TransformOb : public QORObject {
    QOR_DECLARE_CLASS(TransformOb)
public:
    enum Flags { kTranslation = 1, kRotation = 2, kScale = 4 };
    enum CacheFlags { kForwardValid = 1, kInverseValid = 2 };

    TransformOb() = default;
    TransformOb(const TransformOb& other);
    TransformOb& operator=(const TransformOb& other);
    // Leaves the caches invalid; a stored scale of exactly 0 becomes 1.
    explicit TransformOb(QORIStream& in);
    void storer(QOROStream& out) const override;

    // Forward matrix R * T * S; sets cache flag 1.
    virtual void build_matrix();
    // This becomes "this first, then other".
    virtual void compose(const TransformOb& other);
    // This becomes "other first, then this".
    virtual void precompose(const TransformOb& other);
    virtual void invert();
    virtual Vector2 transform_point(const Vector2& p);
    virtual Vector2 inverse_transform_point(const Vector2& p);

    void reset();
    // Flags 1 and offset t; the rest neutral.
    void set_translation(const Vector2& t);
    // Parameters whose flag is clear take their neutral values.
    void set(int flags, const Vector2& offset, double angle, double scale);

    int flags() const { return flags_; }
    const Vector2& offset() const { return offset_; }
    double angle() const { return angle_; }
    double scale() const { return scale_; }
    int cache_flags() const { return cache_flags_; }
    const Matrix33& forward_matrix() const { return forward_; }
    const Matrix33& inverse_matrix() const { return inverse_; }

private:
    void build_inverse();

    int flags_ = 0;
    Vector2 offset_;
    double angle_ = 0.0;
    double scale_ = 1.0;
    int cache_flags_ = 0;
    Matrix33 forward_;
    Matrix33 inverse_;
};
