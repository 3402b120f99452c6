// The group node: the node that stands for a group of nodes folded together
// in the scene graph; its data is what flows into it.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

class CNodeGroup : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeGroup)
public:
    CNodeGroup() = default;
    CNodeGroup(const CNodeGroup& other) = default;
    explicit CNodeGroup(QORIStream& in) : DWNode(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodeGroup(*this); }

    CNodeOp* make_op(int output_index) override;
    bool is_structural() const override { return true; }
};
