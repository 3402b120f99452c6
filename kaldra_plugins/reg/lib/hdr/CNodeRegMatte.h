// The "Reg Matte" node: pairs a drawing (channel 0) with the image used as its
// registration matte (channel 1); in rendering it passes the drawing through.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

class CNodeRegMatte : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRegMatte)
public:
    CNodeRegMatte() = default;
    CNodeRegMatte(const CNodeRegMatte& other) = default;
    explicit CNodeRegMatte(QORIStream& in) : DWNode(in) {}
    ~CNodeRegMatte() override;
    QORObject* copy() const override { return new CNodeRegMatte(*this); }
    CNodeOp* make_op(int output_index) override;
    MessageText input_channel_label(int input_index) const override;
};
