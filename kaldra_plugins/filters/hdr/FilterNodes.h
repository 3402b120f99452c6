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
FILTER_PLAIN_NODE(QORNodeChromaKey, DWNode)

#undef FILTER_PLAIN_NODE

// "Bi Dir Blur": both ways along "Direction" by "Radius" (scene units).
class QORNodeDirBlur : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeDirBlur)
public:
    QORNodeDirBlur();
    QORNodeDirBlur(const QORNodeDirBlur& other) = default;
    explicit QORNodeDirBlur(QORIStream& in) : DWNode(in) {}
    ~QORNodeDirBlur() override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeDirBlur(*this); }
    CNodeOp* make_op(int output_index) override;
    // The radius, " @", the direction; empty when both are.
    QORString description() const override;
};

// "Dir Blur": one way only.
class QORNodeUniDirBlur : public QORNodeDirBlur {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeUniDirBlur)
public:
    QORNodeUniDirBlur() = default;
    QORNodeUniDirBlur(const QORNodeUniDirBlur& other) = default;
    explicit QORNodeUniDirBlur(QORIStream& in) : QORNodeDirBlur(in) {}
    ~QORNodeUniDirBlur() override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeUniDirBlur(*this); }
    CNodeOp* make_op(int output_index) override;
};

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
