// The arithmetic node types: two image inputs combined pixel by pixel into
// one image (add, difference matte, subtract, multiply, mix, minimum and
// maximum). Parameters live in the node's exposure-sheet tracks.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

#define ARITHMETIC_NODE_CLASS(X)                                                   \
    class X : public DWNode {                                                      \
        CNODE_DECLARE_LIBRARY_CLASS(X)                                             \
    public:                                                                        \
        X();                                                                       \
        X(const X& other) = default;                                               \
        explicit X(QORIStream& in) : DWNode(in) {}                                 \
        ~X() override;                                                             \
        QORObject* copy() const override { return new (std::nothrow) X(*this); }  \
        CNodeOp* make_op(int output_index) override;                               \
        QORString description() const override;                                    \
        MessageText input_channel_label(int input_index) const override;           \
    };

ARITHMETIC_NODE_CLASS(QORNodeImgAdd)
// Tracks 1 "Low" and 2 "High", thresholds of the difference matte (0..1).
ARITHMETIC_NODE_CLASS(QORNodeImgDiff)
// Input 0 is the main image, input 1 what is taken from it.
ARITHMETIC_NODE_CLASS(QORNodeImgSub)
ARITHMETIC_NODE_CLASS(QORNodeImgMul)
// Track 1 "Ratio": the second image's weight.
ARITHMETIC_NODE_CLASS(QORNodeImgMix)
ARITHMETIC_NODE_CLASS(QORNodeImgMin)
ARITHMETIC_NODE_CLASS(QORNodeImgMax)

#undef ARITHMETIC_NODE_CLASS
