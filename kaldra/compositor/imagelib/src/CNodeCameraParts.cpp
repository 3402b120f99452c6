/*
 * Computes a camera's rotation and scale matrices for a frame, and gives its translate node the
 * paired track it moves by. Rotate and size read track 1 afresh on each transform_at call and keep
 * no state between calls. Their stream constructors add no track of their own, so a node without
 * one has to be expected.
 */
#include "CNodeCameraParts.h"

#include <cmath>

#include "ImageNodeLibrary.h"
#include "NumericSubColumn.h"
#include "QORCamera.h"
#include "QORIStream.h"
#include "Vector.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeCameraTranslate, image_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeCameraRotate, image_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeCameraSize, image_nodes_start_up)

namespace {
constexpr double kPi = 3.141592653589793;
constexpr int kFieldUnits = 2;

// The extra int follows the base class's data, so this runs after the base constructor has read
// its part.
void skip_pre95_int(QORIStream& in) {
    if (in.error() != 0 || in.version() >= 95) return;
    int unused = 0;
    in >> unused;
}
}  // namespace

CNodeCameraTranslate::CNodeCameraTranslate() : CNodeTranslate(true) {
    add_sub_column(1, new NumericSubColumn(2), "E/W - N/S");
}
CNodeCameraTranslate::~CNodeCameraTranslate() = default;

CNodeCameraRotate::CNodeCameraRotate() { add_sub_column(1, new AngleSubColumn(), ""); }
CNodeCameraRotate::CNodeCameraRotate(QORIStream& in) : CNodeAffineTransform(in) { skip_pre95_int(in); }
CNodeCameraRotate::~CNodeCameraRotate() = default;

Matrix44 CNodeCameraRotate::transform_at(int frame) {
    // An angle of 90 gives theta of about 1.571, and the image turns by -1.571 about the origin.
    const double theta = track_value(1, frame) * kPi * (1.0 / 180.0);
    Matrix33 r;
    r.set_rotation_about(-theta, Vector2(0, 0));
    return Matrix44(r);
}

CNodeCameraSize::CNodeCameraSize() {
    auto* width = new WidthSubColumn();
    add_sub_column(1, width, "");
    width->set_measure_type(kFieldUnits);
}
CNodeCameraSize::CNodeCameraSize(QORIStream& in) : CNodeAffineTransform(in) { skip_pre95_int(in); }
CNodeCameraSize::~CNodeCameraSize() = default;

Matrix44 CNodeCameraSize::transform_at(int frame) {
    const double w = track_value(1, frame);
    // Without its track the width reads 0: an infinite scale would reach the
    // renderer, so such a node leaves the image alone.
    if (!(w > 0.0) || !std::isfinite(w)) return Matrix44();
    // Half the standard width gives k = 2 and twice gives 0.5: a narrower camera enlarges the
    // image.
    const double k = camera_field_width() / w;
    Matrix33 s;
    s.set_scale(Vector2(k, k));
    return Matrix44(s);
}
