/*
 * Builds the view matrix of a camera from its Move, Angle and Size tracks. The scene is shifted,
 * turned and scaled by the inverse of the camera's own placement, so a narrower camera shows a
 * larger picture. Binding replaces the separate x and y tracks of older scenes.
 */
#include "CNodeCamera.h"

#include <new>

#include "AffineNodeLibrary.h"
#include "AffineTracks.h"
#include "CData.h"
#include "ClassManager.h"
#include "NumericSubColumn.h"
#include "ProgramError.h"
#include "QORCamera.h"
#include "QORIStream.h"
#include "QOROStream.h"

using namespace affine_tracks;

CNODE_DEFINE_LIBRARY_CLASS(CNodeCamera, affine_nodes_start_up)

CNodeCamera::CNodeCamera() {
    add_move_track(*this, 5);
    add_sub_column(3, new AngleSubColumn(), "Angle");
    auto* size = new WidthSubColumn();
    add_sub_column(4, size, "Size");
    size->set_measure_type(2);
}

CNodeCamera::CNodeCamera(QORIStream& in) : CNodeAffineTransform(in) {
    if (in.error() != 0 || in.version() >= 95) return;
    for (int i = 0; i < 4; ++i) {
        int unused = 0;
        in >> unused;
    }
}

CNodeCamera::~CNodeCamera() = default;

NumericSubColumn* CNodeCamera::angle_track() const { return dynamic_cast<NumericSubColumn*>(get_sub_column(3)); }
NumericSubColumn* CNodeCamera::size_track() const { return dynamic_cast<NumericSubColumn*>(get_sub_column(4)); }
double CNodeCamera::angle_at(int frame) const { return radians(track_value(3, frame)); }

double CNodeCamera::width_at(int frame) const {
    const double w = track_value(4, frame);
    // Also catches a missing Size track, which reads as 0, and keeps the division in transform_at
    // away from zero.
    if (w > 1e-10) return w;
    program_error_stream("kaldra/compositor/affine/lib/src/CNodeCamera", 240) << "Minimum camera width reached.\n";
    return camera_field_width();
}

MoveColumn* CNodeCamera::move_track() const { return move_column(*this, 5); }
Vector2 CNodeCamera::position_at(int frame) { return move_position_at(move_track(), frame); }

Matrix44 CNodeCamera::transform_at(int frame) {
    const Vector2 p = position_at(frame);
    // At half the standard width k is 2: with no turn, a point one unit right of the camera's
    // position lands at (2, 0).
    const double k = camera_field_width() / width_at(frame);
    return Matrix44(multiply(multiply(scale33(k, k), rotation33(-angle_at(frame))), translation33(-p.x, -p.y)));
}

bool CNodeCamera::bind_to_owner() {
    if (XSNode::bind_to_owner()) return true;
    upgrade_move_track(*this, 5, true);
    return false;
}
