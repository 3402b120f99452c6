// The "Reg Blur" node: carries a blur radius per frame (its "Radius" track, in
// the drawing's units). Its op turns the radius into output pixels and stamps
// it on the painted-drawing data passing through; the registration op applies
// the masked blur.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"

class CNodeRegBlur : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRegBlur)
public:
    static constexpr int kVersion = 95;

    CNodeRegBlur();
    CNodeRegBlur(const CNodeRegBlur& other) = default;
    explicit CNodeRegBlur(QORIStream& in) : DWNode(in) {}
    ~CNodeRegBlur() override;
    QORObject* copy() const override { return new CNodeRegBlur(*this); }
    CNodeOp* make_op(int output_index) override;

    // The radius at the frame; a negative key reads as 0.
    double radius_at(int frame);
};

class CNodeRegBlurOp : public CNodeOp {
public:
    explicit CNodeRegBlurOp(CNode* node) : CNodeOp(node) {}
    ~CNodeRegBlurOp() override;

    // The radii in output pixels, at the output data's frame and placement.
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // The radius r in the drawing's units seen through the placement; both 0,
    // reported, when the placement cannot be inverted.
    static void radii_for(double r, const Matrix44& placement, double& horizontal, double& vertical);

    double horizontal = 0.0;
    double vertical = 0.0;

private:
    void stamp();
};
