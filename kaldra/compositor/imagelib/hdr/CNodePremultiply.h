// The premultiply node: turns an image with straight alpha into premultiplied
// form on the frames its "Premultiply" track (track 1) is keyed on. Its worker
// moves the input's pixmap to its own data and premultiplies RGBA pixmaps.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"

class CNodePremultiply : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodePremultiply)
public:
    // With its "Premultiply" on/off track as track 1.
    CNodePremultiply();
    CNodePremultiply(const CNodePremultiply& other) = default;
    explicit CNodePremultiply(QORIStream& in) : DWNode(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodePremultiply(*this); }

    CNodeOp* make_op(int output_index) override;
    // Its input takes one wire, although image inputs may take several.
    bool accepts_input_connection(int) const override { return false; }
};

class CNodePremultiplyOp : public CNodeOp {
public:
    explicit CNodePremultiplyOp(CNode* node) : CNodeOp(node) {}
    // Whether the track shows a cell at the requested frame.
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;
    bool premultiply() const { return premultiply_; }

private:
    bool premultiply_ = true;
};
