// The placement attachments give the knots between attached knots: world =
// matrix x local + origin, placed from bead positions and tangents.
#pragma once
#include "Matrix.h"
#include "ViewTransform.h"

class AttachTransform : public ViewTransform {
    QOR_DECLARE_CLASS(AttachTransform)
public:
    AttachTransform() = default;
    // A non-finite origin or matrix element is bad data.
    explicit AttachTransform(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    Vector2 apply(const Vector2& v) const override;
    // A singular matrix is used uninverted.
    Vector2 unapply(const Vector2& v) const override;
    bool changed() override { return placed_; }

    // Local (1, 0) lands on q; local y is scaled by |q - p| when uniform, else kept.
    void place_between(const Vector2& p, const Vector2& q, bool uniform);
    void place_along(const Vector2& p, const Vector2& direction);
    void place_at(const Vector2& p);
    void place_identity();

    const Vector2& origin() const { return origin_; }
    const Matrix22& matrix() const { return matrix_; }
    bool placed() const { return placed_; }

private:
    void set_placement(const Vector2& origin, const Matrix22& m);

    Vector2 origin_;
    Matrix22 matrix_{0.0, 0.0, 0.0, 0.0};
    mutable Matrix22 inverse_{0.0, 0.0, 0.0, 0.0};
    bool placed_ = false;
    mutable bool inverse_stale_ = true;
};
