// The filter node types whose stream form is the node's: silhouette (the
// input's alpha on opaque black), alpha threshold ("Threshold"), chroma key
// ("Color", "Tolerance", "Threshold"), matte over and the directional blurs.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "QORColour.h"

#define FILTER_PLAIN_NODE(X, BASE)                                                 \
    class X : public BASE {                                                        \
        CNODE_DECLARE_LIBRARY_CLASS(X)                                             \
    public:                                                                        \
        X();                                                                       \
        X(const X& other) = default;                                               \
        explicit X(QORIStream& in) : BASE(in) {}                                   \
        ~X() override;                                                             \
        QORObject* copy() const override { return new (std::nothrow) X(*this); }  \
        CNodeOp* make_op(int output_index) override;                               \
    };

FILTER_PLAIN_NODE(CNodeAlphaExtract, DWNode)
FILTER_PLAIN_NODE(CNodeAlphaThreshold, DWNode)
FILTER_PLAIN_NODE(QORNodeDirBlur, DWNode)
FILTER_PLAIN_NODE(QORNodeUniDirBlur, QORNodeDirBlur)
FILTER_PLAIN_NODE(QORNodeChromaKey, DWNode)

#undef FILTER_PLAIN_NODE

// Three inputs: the upper image, the matte, the lower image.
class CNodeMatteOver : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeMatteOver)
public:
    CNodeMatteOver() = default;
    CNodeMatteOver(const CNodeMatteOver& other) = default;
    explicit CNodeMatteOver(QORIStream& in) : DWNode(in) {}
    ~CNodeMatteOver() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeMatteOver(*this); }
    CNodeOp* make_op(int output_index) override;
    MessageText input_channel_label(int input_index) const override;
};

// A black silhouette carrying the input's alpha (opaque without alpha), at
// the input's sample width.
class CNodeAlphaExtractOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void generate_data(ProgressMonitor* progress) override;
};

class CNodeAlphaThresholdOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;
    double threshold() const { return threshold_; }

private:
    double threshold_ = 0.5;
};

class QORNodeChromaKeyOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;

private:
    QORColour key_colour_{0.5, 0.5, 0.5, 1.0, false};
    double tolerance_ = 0.0;
    double threshold_ = 0.5;
};
