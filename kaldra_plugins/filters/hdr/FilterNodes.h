// The filter node types without settings of their own: their stream form is
// the node's. Until their rendering arrives each hands its first input on
// unchanged (alpha extract and threshold, matte over, the directional blurs,
// chroma key).
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

#define FILTER_SHELL_NODE(X, BASE)                                                 \
    class X : public BASE {                                                        \
        CNODE_DECLARE_LIBRARY_CLASS(X)                                             \
    public:                                                                        \
        X() = default;                                                             \
        X(const X& other) = default;                                               \
        explicit X(QORIStream& in) : BASE(in) {}                                   \
        ~X() override;                                                             \
        QORObject* copy() const override { return new (std::nothrow) X(*this); }  \
        CNodeOp* make_op(int output_index) override;                               \
    };

FILTER_SHELL_NODE(CNodeAlphaExtract, DWNode)
FILTER_SHELL_NODE(CNodeAlphaThreshold, DWNode)
FILTER_SHELL_NODE(CNodeMatteOver, DWNode)
FILTER_SHELL_NODE(QORNodeDirBlur, DWNode)
FILTER_SHELL_NODE(QORNodeUniDirBlur, QORNodeDirBlur)
FILTER_SHELL_NODE(QORNodeChromaKey, DWNode)

#undef FILTER_SHELL_NODE
