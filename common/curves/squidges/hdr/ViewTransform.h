// The transform a knot, bead, curve or set can be placed under: the identity
// here, with the queries derived placements answer; and the curve stamp that
// squidges copy.
#pragma once
#include "Matrix.h"
#include "QORObject.h"
#include "Vector.h"

class ViewTransform : public QORObject {
    QOR_DECLARE_CLASS(ViewTransform)
public:
    ViewTransform() = default;
    explicit ViewTransform(QORIStream& in) : QORObject(in) {}
    QORObject* copy() const override { return new ViewTransform(*this); }

    // Local to world.
    virtual Vector2 apply(const Vector2& v) const { return v; }
    // World to local.
    virtual Vector2 unapply(const Vector2& v) const { return v; }
    virtual double scale() const { return 1.0; }
    virtual void as_matrix(Matrix33& m) const;
    virtual int inq_key() const { return 0; }
    // Whether the placement moved since last asked.
    virtual bool changed() { return false; }
    virtual Vector2 offset() const { return Vector2(); }
    virtual int inq_kind() const { return -1; }
    virtual bool is_same_transform(const ViewTransform* other) const;
};

// The process-wide curve stamp, 0 from its creation.
struct CurveStamp {
    int value = 0;
};
CurveStamp& curve_stamp();
