// The base of the filters that change each pixel on its own (contrast, gamma,
// monochrome, tint) and their one operation: an image is changed in place and
// handed on; a painted drawing gets the operation appended to its modifier
// chain, applied when the drawing becomes pixels.
#pragma once
#include <memory>

#include "CNodeOp.h"
#include "DWNode.h"
#include "PixOp.h"


class QORNodePixOp : public DWNode {
public:
    QORNodePixOp() = default;
    QORNodePixOp(const QORNodePixOp& other) = default;
    explicit QORNodePixOp(QORIStream& in) : DWNode(in) {}
    ~QORNodePixOp() override;

    CNodeOp* make_op(int output_index) override;
    // Image in gives image out, drawing in gives drawing out.
    bool follows_input_type() const override { return true; }

    // A new operation (the caller's) for the frame, or null; changes says
    // whether applying it alters anything.
    virtual PixOp* make_pixel_op(int frame, bool& changes) = 0;
};

class QORNodePixOpOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    ~QORNodePixOpOp() override;

    // The node's operation for the frame of the output data.
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;

    PixOp* pixel_op() const { return pixel_op_.get(); }
    bool changes() const { return changes_; }

private:
    std::unique_ptr<PixOp> pixel_op_;
    bool changes_ = false;
};
