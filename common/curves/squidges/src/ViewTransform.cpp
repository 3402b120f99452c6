/*
 * Default behaviour for view transforms, which count as the same when kind and key agree, and one
 * curve stamp shared by all callers.
 */
#include "ViewTransform.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(ViewTransform, "QORObject", -1)

void ViewTransform::as_matrix(Matrix33& m) const { m = Matrix33(); }

bool ViewTransform::is_same_transform(const ViewTransform* other) const {
    return other != nullptr && other->inq_kind() == inq_kind() && other->inq_key() == inq_key();
}

CurveStamp& curve_stamp() {
    static CurveStamp* stamp = new CurveStamp;
    return *stamp;
}
