// The transform nodes (move, rotate, scale, flip, shear, camera): each yields a
// matrix at a frame from its tracks, and its worker multiplies that matrix into
// the request passed upstream, so the source at the end of a chain draws once
// through the product. CNodeImageAffineOp is the worker of every member.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "Matrix.h"

class CNodeAffineTransform : public DWNode {
    QOR_DECLARE_CLASS(CNodeAffineTransform)
public:
    CNodeAffineTransform() = default;
    CNodeAffineTransform(const CNodeAffineTransform& other) = default;
    explicit CNodeAffineTransform(QORIStream& in) : DWNode(in) {}
    ~CNodeAffineTransform() override;

    // A CNodeImageAffineOp for any output.
    CNodeOp* make_op(int output_index) override;
    bool follows_input_type() const override { return true; }

protected:
    // The numeric track's component 0 at the frame; 0 without the track.
    double track_value(int number, int frame) const;
};

// The worker: the node's matrix at the request's frame, multiplied into the
// request on its way upstream; data comes back unchanged.
class CNodeImageAffineOp : public CNodeOp {
public:
    explicit CNodeImageAffineOp(DWNode* node) : CNodeOp(node) {}
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    // Combining (mode 2) still transforms; passing through (mode 1) does not.
    void disabled_copy_request_data_to_inputs() override;
    bool transparent_when_isolating() const override { return true; }
    bool always_evaluate() const override { return true; }

    const Matrix44& matrix() const { return matrix_; }

private:
    Matrix44 matrix_;
};
