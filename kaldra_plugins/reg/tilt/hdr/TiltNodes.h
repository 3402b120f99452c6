// The perspective nodes: a shear transform tilted about the image's x and y
// axes and seen through a fixed projection, so images map by a homography.
// The static variant's keys hold their value until the next key.
#pragma once
#include "CNodeAffineNodes.h"

class CNodePerspective : public CNodeShearTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodePerspective)
public:
    CNodePerspective();
    CNodePerspective(const CNodePerspective& other) = default;
    explicit CNodePerspective(QORIStream& in) : CNodeShearTransform(in) {}
    ~CNodePerspective() override;
    QORObject* copy() const override { return new CNodePerspective(*this); }

    CNodeOp* make_op(int output_index) override;
    bool follows_input_type() const override { return false; }
    Matrix44 transform_at(int frame) override { return perspective_at(frame); }
    bool bind_to_owner() override;

    NumericSubColumn* x_angle_track() const;
    NumericSubColumn* y_angle_track() const;
    // The tilts in degrees, as stored.
    double x_angle_at(int frame) const;
    double y_angle_at(int frame) const;
    // T x P x Ry x Rx x A, with the depth row and column of the identity.
    Matrix44 perspective_at(int frame) const;

    // Where the projection sits: w' = w - z.
    static constexpr double kProjectionDistance = -1.0;
};

class CNodeStaticPerspective : public CNodePerspective {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeStaticPerspective)
public:
    CNodeStaticPerspective();
    CNodeStaticPerspective(const CNodeStaticPerspective& other);
    explicit CNodeStaticPerspective(QORIStream& in) : CNodePerspective(in) {}
    ~CNodeStaticPerspective() override;
    QORObject* copy() const override { return new CNodeStaticPerspective(*this); }
    bool bind_to_owner() override;

private:
    void hold_keys();
};
