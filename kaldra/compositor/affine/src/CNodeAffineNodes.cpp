/*
 * Builds the matrices of the move, rotate, scale, flip and shear nodes from their tracks. A
 * constructor adds the tracks under fixed numbers, the accessors find them again by number or as
 * the first track, and transform_at reads them at a frame and multiplies the parts together.
 * Matrices act on column vectors, so the rightmost factor reaches the point first. Nodes from
 * older scenes are mended in two places: the stream constructors step over leftover ints, and
 * binding supplies a missing Move track or widens scale limits.
 */
#include "CNodeAffineNodes.h"

#include <cmath>
#include <new>

#include "AffineNodeLibrary.h"
#include "AffineTracks.h"
#include "CData.h"
#include "ClassManager.h"
#include "NumericSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SampleSubColumn.h"

using namespace affine_tracks;

CNODE_DEFINE_LIBRARY_CLASS(CNodeTransform, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeTranslate, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeNSTranslate, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeEWTranslate, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeRotate, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeScale, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeXScale, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeYScale, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeXYScale, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeHorFlip, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeVerFlip, affine_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeShearTransform, affine_nodes_start_up)

namespace {

// Null both for a missing track and for one of another kind, so callers must test the result.
NumericSubColumn* numeric(const XSNode& node, int number) {
    return dynamic_cast<NumericSubColumn*>(node.get_sub_column(number));
}

// Scenes stored before version 95 left one int (four for the camera) behind.
void skip_old_ints(QORIStream& in, int count) {
    // The values are read and dropped to move the stream past them; otherwise the next read would
    // take them for its own data. A stream already in error is left alone.
    if (in.error() != 0 || in.version() >= 95) return;
    for (int i = 0; i < count; ++i) {
        int unused = 0;
        in >> unused;
    }
}

// The track joins the node before its key is made at frame 1.
void add_flip_track(XSNode& node) {
    auto* flip = new OnOffSubColumn();
    node.add_sub_column(1, flip, "Flip");
    flip->make_key_at(1);
}

}  // namespace

// ---- CNodeTransform ----

CNodeTransform::CNodeTransform() {
    // The Move track takes number 6 because 1 and 2 are where older scenes kept x and y, which
    // bind_to_owner looks for.
    add_move_track(*this, 6);
    add_sub_column(3, new AngleSubColumn(), "Angle");
    add_sub_column(4, new ScaleSubColumn(), "Scale");
    add_sub_column(5, new NumericSubColumn(2), "Center");
}

CNodeTransform::~CNodeTransform() = default;

NumericSubColumn* CNodeTransform::angle_track() const { return numeric(*this, 3); }
NumericSubColumn* CNodeTransform::scale_track() const { return numeric(*this, 4); }
NumericSubColumn* CNodeTransform::center_track() const { return numeric(*this, 5); }
double CNodeTransform::angle_at(int frame) const { return radians(track_value(3, frame)); }
double CNodeTransform::scale_at(int frame) const { return track_value(4, frame); }

Vector2 CNodeTransform::center_at(int frame) const {
    NumericSubColumn* c = center_track();
    if (c == nullptr) return Vector2(0, 0);
    // A center track with one component gives y = 0 instead of reading a component it lacks.
    return Vector2(c->value(0, frame), c->components() > 1 ? c->value(1, frame) : 0.0);
}

MoveColumn* CNodeTransform::move_track() const { return move_column(*this, 6); }
Vector2 CNodeTransform::move_offset_at(int frame) { return move_position_at(move_track(), frame); }

// Turns and scales about the center, then moves. For example, with angle 90, scale 2, center (1,
// 0) and no move, R(-theta) takes (1, 0) to (0, -1), half of that is (0, -0.5), and t is (-1,
// -0.5). The center then goes to (0, -0.5), turns to (0.5, 0) and doubles to (1, 0), back where it
// began.
Matrix44 CNodeTransform::transform_at(int frame) {
    const Vector2 m = move_offset_at(frame);
    const Vector2 c = center_at(frame);
    const double theta = angle_at(frame);
    const double s = scale_at(frame);
    // p -> s R(theta) (p - c) + c + m, as S(s) R(theta) T(t).
    const Vector2 t = transform_point(rotation33(-theta), m + c) * (1.0 / s) - c;
    return Matrix44(multiply(multiply(scale33(s, s), rotation33(theta)), translation33(t.x, t.y)));
}

// A true result from the base ends the bind before any upgrade. The upgrade changes nothing when
// track 6 exists or the node has no column; otherwise old tracks 1 and 2 become one Move track.
bool CNodeTransform::bind_to_owner() {
    if (XSNode::bind_to_owner()) return true;
    upgrade_move_track(*this, 6, true);
    return false;
}

// ---- the translate family ----

CNodeTranslate::CNodeTranslate() { add_move_track(*this, 2); }
// Adds no Move track, for the two single-axis nodes below, which add their own one-number track.
// The argument only selects this constructor; its value is ignored.
CNodeTranslate::CNodeTranslate(bool) {}
CNodeTranslate::CNodeTranslate(QORIStream& in) : CNodeAffineTransform(in) { skip_old_ints(in, 1); }
CNodeTranslate::~CNodeTranslate() = default;

MoveColumn* CNodeTranslate::move_track() const { return move_column(*this, 2); }
Vector2 CNodeTranslate::position_at(int frame) { return move_position_at(move_track(), frame); }

Matrix44 CNodeTranslate::transform_at(int frame) {
    const Vector2 p = move_offset_at(frame);
    Matrix44 m;
    m.set_translation(Vector3(p.x, p.y, 1.0));
    return m;
}

bool CNodeTranslate::bind_to_owner() {
    if (XSNode::bind_to_owner()) return true;
    // Adopts track 1 alone, since number 2 is the Move track's own place here.
    upgrade_move_track(*this, 2, false);
    return false;
}

// A track added with number 0 is read back as number 1 when it is the node's first. The other
// single-track nodes below rely on this too.
CNodeNSTranslate::CNodeNSTranslate() : CNodeTranslate(true) { add_sub_column(0, new NumericYSubColumn(), "N/S"); }
CNodeNSTranslate::~CNodeNSTranslate() = default;
// Track 1 holds the y offset, so a value of 3 gives (0, 3).
Vector2 CNodeNSTranslate::position_at(int frame) { return Vector2(0, track_value(1, frame)); }

CNodeEWTranslate::CNodeEWTranslate() : CNodeTranslate(true) { add_sub_column(0, new NumericSubColumn(1), "E/W"); }
CNodeEWTranslate::~CNodeEWTranslate() = default;
Vector2 CNodeEWTranslate::position_at(int frame) { return Vector2(track_value(1, frame), 0); }

// ---- rotate and the scales ----

CNodeRotate::CNodeRotate() { add_sub_column(0, new AngleSubColumn(), "Angle"); }
CNodeRotate::CNodeRotate(QORIStream& in) : CNodeAffineTransform(in) { skip_old_ints(in, 1); }
CNodeRotate::~CNodeRotate() = default;
NumericSubColumn* CNodeRotate::angle_track() const { return numeric(*this, 1); }
double CNodeRotate::angle_at(int frame) const { return radians(track_value(1, frame)); }
// The angle is already in radians here. A track value of 90 takes (1, 0) to (0, 1).
Matrix44 CNodeRotate::transform_at(int frame) { return Matrix44(rotation33(angle_at(frame))); }

CNodeScale::CNodeScale() { add_sub_column(0, new ScaleSubColumn(), "Scale"); }
CNodeScale::CNodeScale(QORIStream& in) : CNodeAffineTransform(in) { skip_old_ints(in, 1); }
CNodeScale::~CNodeScale() = default;
NumericSubColumn* CNodeScale::scale_track() const { return numeric(*this, 1); }
double CNodeScale::scale_at(int frame) const { return track_value(1, frame); }
Matrix44 CNodeScale::transform_at(int frame) {
    const double s = scale_at(frame);
    return Matrix44(scale33(s, s));
}

CNodeXScale::CNodeXScale() { add_sub_column(0, new ScaleSubColumn(), "XScale"); }
CNodeXScale::~CNodeXScale() = default;
NumericSubColumn* CNodeXScale::scale_track() const { return numeric(*this, 1); }
double CNodeXScale::scale_at(int frame) const { return track_value(1, frame); }
// Scales about the origin and leaves y alone: a value of 2 takes (3, 4) to (6, 4).
Matrix44 CNodeXScale::transform_at(int frame) { return Matrix44(scale33(scale_at(frame), 1)); }

CNodeYScale::CNodeYScale() { add_sub_column(0, new ScaleSubColumn(), "YScale"); }
CNodeYScale::~CNodeYScale() = default;
NumericSubColumn* CNodeYScale::scale_track() const { return numeric(*this, 1); }
double CNodeYScale::scale_at(int frame) const { return track_value(1, frame); }
Matrix44 CNodeYScale::transform_at(int frame) { return Matrix44(scale33(1, scale_at(frame))); }

// The order of the two calls matters: the first track is read back as number 1 for x, the second
// as number 2 for y. Swapping them would swap the axes.
CNodeXYScale::CNodeXYScale() {
    add_sub_column(0, new ScaleSubColumn(), "X Scale");
    add_sub_column(0, new ScaleSubColumn(), "Y Scale");
}
CNodeXYScale::CNodeXYScale(QORIStream& in) : CNodeAffineTransform(in) { skip_old_ints(in, 1); }
CNodeXYScale::~CNodeXYScale() = default;
NumericSubColumn* CNodeXYScale::x_scale_track() const { return numeric(*this, 1); }
NumericSubColumn* CNodeXYScale::y_scale_track() const { return numeric(*this, 2); }
double CNodeXYScale::x_scale_at(int frame) const { return track_value(1, frame); }
double CNodeXYScale::y_scale_at(int frame) const { return track_value(2, frame); }
Matrix44 CNodeXYScale::transform_at(int frame) { return Matrix44(scale33(x_scale_at(frame), y_scale_at(frame))); }

// ---- the flips ----

CNodeHorFlip::CNodeHorFlip() { add_flip_track(*this); }
CNodeHorFlip::~CNodeHorFlip() = default;
// Looks at the first track whatever its number, and gives null if that is not an on/off track.
OnOffSubColumn* CNodeHorFlip::flip_track() const { return dynamic_cast<OnOffSubColumn*>(first_sub_column()); }
bool CNodeHorFlip::is_flipped_at(int frame) const {
    OnOffSubColumn* flip = flip_track();
    // A node without its track counts as not flipped.
    return flip != nullptr && flip->is_on(frame);
}
Matrix44 CNodeHorFlip::transform_at(int frame) {
    // Mirrors about the line x = 0, so (3, 4) goes to (-3, 4).
    return is_flipped_at(frame) ? Matrix44(scale33(-1, 1)) : Matrix44();
}
void CNodeHorFlip::create_parameters() {
    CNodeAffineTransform::create_parameters();
    // Runs after the base call so that a track it has supplied is kept and no second one is added.
    if (flip_track() == nullptr) add_flip_track(*this);
}

CNodeVerFlip::CNodeVerFlip() { add_flip_track(*this); }
CNodeVerFlip::~CNodeVerFlip() = default;
OnOffSubColumn* CNodeVerFlip::flip_track() const { return dynamic_cast<OnOffSubColumn*>(first_sub_column()); }
bool CNodeVerFlip::is_flipped_at(int frame) const {
    OnOffSubColumn* flip = flip_track();
    return flip != nullptr && flip->is_on(frame);
}
Matrix44 CNodeVerFlip::transform_at(int frame) {
    // Negates y where the other flip negates x: (3, 4) goes to (3, -4).
    return is_flipped_at(frame) ? Matrix44(scale33(1, -1)) : Matrix44();
}
void CNodeVerFlip::create_parameters() {
    CNodeAffineTransform::create_parameters();
    if (flip_track() == nullptr) add_flip_track(*this);
}

// ---- shear ----

namespace {
void allow_negative_scale(NumericSubColumn* t) {
    // Lowers the minimum to -1e14 and passes the present maximum back unchanged, so negative,
    // mirroring scales are accepted.
    if (t != nullptr) t->set_limits(Vector(1, -1e14), t->maximum());
}
}  // namespace

CNodeShearTransform::CNodeShearTransform() {
    add_sub_column(1, new NumericXSubColumn(), "E/W");
    add_sub_column(2, new NumericYSubColumn(), "N/S");
    add_sub_column(3, new AngleSubColumn(), "Angle");
    add_sub_column(4, new ScaleSubColumn(), "X Scale");
    add_sub_column(5, new ScaleSubColumn(), "Y Scale");
    auto* shear = new AngleSubColumn();
    add_sub_column(6, shear, "Shear");
    // The limits keep the angle short of 90 degrees either way, where the tangent used by
    // shear_factor_at has no finite value. At 89.99 it is about 5730.
    shear->set_limits(Vector(1, -89.99), Vector(1, 89.99));
}
CNodeShearTransform::CNodeShearTransform(bool) {}
CNodeShearTransform::~CNodeShearTransform() = default;

NumericSubColumn* CNodeShearTransform::ew_track() const { return numeric(*this, 1); }
NumericSubColumn* CNodeShearTransform::ns_track() const { return numeric(*this, 2); }
NumericSubColumn* CNodeShearTransform::angle_track() const { return numeric(*this, 3); }
NumericSubColumn* CNodeShearTransform::x_scale_track() const { return numeric(*this, 4); }
NumericSubColumn* CNodeShearTransform::y_scale_track() const { return numeric(*this, 5); }
NumericSubColumn* CNodeShearTransform::shear_track() const { return numeric(*this, 6); }
Vector2 CNodeShearTransform::offset_at(int frame) const { return Vector2(track_value(1, frame), track_value(2, frame)); }
double CNodeShearTransform::angle_degrees_at(int frame) const { return track_value(3, frame); }
Vector2 CNodeShearTransform::scale_at(int frame) const { return Vector2(track_value(4, frame), track_value(5, frame)); }
// The factor is how far x shifts for each unit of y. The minus sign makes a positive angle lean
// towards negative x: 45 degrees gives -1, so (0, 1) goes to (-1, 1).
double CNodeShearTransform::shear_factor_at(int frame) const { return -std::tan(radians(track_value(6, frame))); }

Matrix44 CNodeShearTransform::transform_at(int frame) {
    const Vector2 e = offset_at(frame);
    const Vector2 s = scale_at(frame);
    const Matrix33 shear(1, shear_factor_at(frame), 0, 0, 1, 0, 0, 0, 1);
    // A point is turned, scaled, sheared and then moved. With angle 90, scale (1, 2), shear 45 and
    // offset (3, 0), the point (1, 0) goes to (0, 1), (0, 2), (-2, 2) and last (1, 2). Another
    // order gives another picture.
    const Matrix33 m = multiply(multiply(multiply(translation33(e.x, e.y), shear), scale33(s.x, s.y)),
                                rotation33(radians(angle_degrees_at(frame))));
    return Matrix44(m);
}

bool CNodeShearTransform::bind_to_owner() {
    if (XSNode::bind_to_owner()) return true;
    // The constructors here leave the scale minimum as the track sets it, so binding is what
    // admits negative values. A missing track is passed over.
    allow_negative_scale(x_scale_track());
    allow_negative_scale(y_scale_track());
    return false;
}
