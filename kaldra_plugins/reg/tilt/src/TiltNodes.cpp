/*
 * Turns a node's animated tracks into one perspective matrix and makes the operator that draws
 * with it. The constructor files each track under a fixed number, and the readers look it up by
 * that number, so the two must stay in step. The static variant shares the matrix and changes only
 * how its tracks behave between keys. Track settings made at construction are applied again when a
 * node is bound to its owner.
 */
#include "TiltNodes.h"

#include <cmath>
#include <new>

#include "CNodeTiltOp.h"
#include "NumericSubColumn.h"
#include "TiltPlugin.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodePerspective, perspective_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeStaticPerspective, perspective_plugin_start_up)

namespace {

constexpr double kDegree = 3.141592653589793 * 0.005555555555555556;
constexpr int kTrackNumbers[] = {1, 2, 3, 8, 7, 4, 5, 6};

NumericSubColumn* numeric(const XSNode& node, int number) {
    return dynamic_cast<NumericSubColumn*>(node.get_sub_column(number));
}

// A missing track reads as 0, which for a scale folds the plane.
double value_of(const XSNode& node, int number, int frame) {
    NumericSubColumn* t = numeric(node, number);
    return t != nullptr ? t->value(0, frame) : 0.0;
}

// Lowers the minimum alone, so that a negative scale can mirror the image.
void allow_negative(NumericSubColumn* t) {
    if (t != nullptr) t->set_limits(Vector(1, -1e14), t->maximum());
}

}  // namespace

// ---- CNodePerspective ----

CNodePerspective::CNodePerspective() : CNodeShearTransform(true) {
    add_sub_column(1, new NumericXSubColumn(), "E/W");
    add_sub_column(2, new NumericYSubColumn(), "N/S");
    add_sub_column(3, new AngleSubColumn(), "Z Angle");
    add_sub_column(8, new AngleSubColumn(), "Y Angle");
    add_sub_column(7, new AngleSubColumn(), "X Angle");
    auto* sx = new ScaleSubColumn();
    auto* sy = new ScaleSubColumn();
    add_sub_column(4, sx, "X Scale");
    add_sub_column(5, sy, "Y Scale");
    allow_negative(sx);
    allow_negative(sy);
    auto* shear = new AngleSubColumn();
    add_sub_column(6, shear, "Shear");
    // Stops short of 90 degrees, where the tangent has no bound; at 89.99 it is about 5730.
    shear->set_limits(Vector(1, -89.99), Vector(1, 89.99));
}

CNodePerspective::~CNodePerspective() = default;

CNodeOp* CNodePerspective::make_op(int) { return new (std::nothrow) CNodePerspectiveOp(this); }

bool CNodePerspective::bind_to_owner() {
    if (CNodeShearTransform::bind_to_owner()) return true;
    // The stream constructor sets no limits, so a node read from a file gets them here.
    allow_negative(x_scale_track());
    allow_negative(y_scale_track());
    return false;
}

NumericSubColumn* CNodePerspective::x_angle_track() const { return numeric(*this, 7); }
NumericSubColumn* CNodePerspective::y_angle_track() const { return numeric(*this, 8); }
double CNodePerspective::x_angle_at(int frame) const { return value_of(*this, 7, frame); }
double CNodePerspective::y_angle_at(int frame) const { return value_of(*this, 8, frame); }

Matrix44 CNodePerspective::perspective_at(int frame) const {
    const double e = value_of(*this, 1, frame), n = value_of(*this, 2, frame);
    const double az = value_of(*this, 3, frame) * kDegree;
    const double ax = x_angle_at(frame) * kDegree, ay = y_angle_at(frame) * kDegree;
    const double sx = value_of(*this, 4, frame), sy = value_of(*this, 5, frame);
    const double h = -std::tan(value_of(*this, 6, frame) * kDegree);

    // A = H x S x R, embedded with z passing through.
    const double c = std::cos(az), s = std::sin(az);
    // The turn comes first: with az = 90, sx = 2, sy = 3 and no shear, (1, 0) goes to (0, 3).
    Matrix44 a;
    a.elem(0, 0) = sx * c + h * sy * s;
    a.elem(0, 1) = -sx * s + h * sy * c;
    a.elem(1, 0) = sy * s;
    a.elem(1, 1) = sy * c;

    Matrix44 rx, ry, p, t;
    rx.elem(1, 1) = std::cos(ax);
    rx.elem(1, 2) = -std::sin(ax);
    rx.elem(2, 1) = std::sin(ax);
    rx.elem(2, 2) = std::cos(ax);
    ry.elem(0, 0) = std::cos(ay);
    ry.elem(0, 2) = std::sin(ay);
    ry.elem(2, 0) = -std::sin(ay);
    ry.elem(2, 2) = std::cos(ay);
    // Gives w = 1 - z, so a point tilted to depth 0.5 is drawn twice as large.
    p.elem(3, 2) = 1.0 / kProjectionDistance;
    t.elem(0, 3) = e;
    t.elem(1, 3) = n;

    // The rightmost factor acts first. The offset comes last and is therefore not changed by the
    // division by w.
    Matrix44 m = multiply(multiply(multiply(multiply(t, p), ry), rx), a);
    // Images carry no depth: the z row and column are those of the identity.
    for (int i = 0; i < 4; ++i) {
        // Cleared only after the product, because the tilts reach w through the depth.
        m.elem(i, 2) = 0.0;
        m.elem(2, i) = 0.0;
    }
    m.elem(2, 2) = 1.0;
    return m;
}

// ---- CNodeStaticPerspective ----

CNodeStaticPerspective::CNodeStaticPerspective() { hold_keys(); }

CNodeStaticPerspective::CNodeStaticPerspective(const CNodeStaticPerspective& other) : CNodePerspective(other) {
    hold_keys();
}

CNodeStaticPerspective::~CNodeStaticPerspective() = default;

bool CNodeStaticPerspective::bind_to_owner() {
    if (CNodePerspective::bind_to_owner()) return true;
    hold_keys();
    return false;
}

void CNodeStaticPerspective::hold_keys() {
    for (int number : kTrackNumbers) {
        if (NumericSubColumn* t = numeric(*this, number)) t->set_keys_interpolate(false);
    }
}
