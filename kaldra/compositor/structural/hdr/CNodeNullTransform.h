// The null node, which passes on what flows into it (a place to hang wires
// and to name a point of the graph), and the wire joint derived from it: a
// null node drawn as a point, whose column takes no room in the exposure sheet.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

class CNodeNullTransform : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeNullTransform)
public:
    CNodeNullTransform() = default;
    CNodeNullTransform(const CNodeNullTransform& other) = default;
    explicit CNodeNullTransform(QORIStream& in) : DWNode(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodeNullTransform(*this); }

    CNodeOp* make_op(int output_index) override;
    bool is_structural() const override { return true; }
};

class CNodeNullJoint : public CNodeNullTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeNullJoint)
public:
    // Its column is named "." and hidden.
    CNodeNullJoint();
    CNodeNullJoint(const CNodeNullJoint& other) = default;
    explicit CNodeNullJoint(QORIStream& in) : CNodeNullTransform(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodeNullJoint(*this); }

    // A joint is wired only by the scene-graph window when it splits a wire.
    bool accepts_input_connection(int) const override { return false; }
    bool is_joint() const override { return true; }
    double channel_pitch() const override { return 1.0; }
    double stub_length() const override { return 1.0; }
};
