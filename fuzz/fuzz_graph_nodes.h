// The node classes that the node-graph fuzz target and its seeds share: an
// image source and a two-input node.
#pragma once
#include "CNode.h"
#include "CNodeOp.h"
#include "QORClass.h"

class FuzzGraphNode : public CNode {
public:
    FuzzGraphNode() = default;
    explicit FuzzGraphNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "fuzz"; }
    CNodeOp* make_op(int) override { return new CNodeOp(this); }
};

class FuzzSourceNode : public FuzzGraphNode {
    CNODE_DECLARE_CLASS(FuzzSourceNode)
public:
    FuzzSourceNode() = default;
    explicit FuzzSourceNode(QORIStream& in) : FuzzGraphNode(in) {}
};

class FuzzMixNode : public FuzzGraphNode {
    CNODE_DECLARE_CLASS(FuzzMixNode)
public:
    FuzzMixNode() = default;
    explicit FuzzMixNode(QORIStream& in) : FuzzGraphNode(in) {}
};

template <class T>
CNode* fuzz_make_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

// In one source file of the fuzz program (FuzzGraphNodes.cpp).
#define FUZZ_GRAPH_NODES_DEFINE                                                                       \
    CNODE_DEFINE_CLASS_COMMON(FuzzSourceNode, "CNode", -1, "Source", 0, false, 0, 1, 100,             \
                              &fuzz_make_node<FuzzSourceNode>)                                         \
    CNODE_DEFINE_CLASS_COMMON(FuzzMixNode, "CNode", -1, "Mix", 0, false, 2, 1, 100, &fuzz_make_node<FuzzMixNode>)
