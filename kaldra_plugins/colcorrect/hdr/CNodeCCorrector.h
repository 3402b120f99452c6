// The "Col Corr" node: changes the colours of the image or painted drawing
// that flows through it, by the settings keyed in its one track.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"

class CCorrectorSubColumn;

class CNodeCCorrector : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeCCorrector)
public:
    // With its track, named "Graph".
    CNodeCCorrector();
    CNodeCCorrector(const CNodeCCorrector& other) = default;
    explicit CNodeCCorrector(QORIStream& in) : DWNode(in) {}
    ~CNodeCCorrector() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeCCorrector(*this); }

    CNodeOp* make_op(int output_index) override;
    // Image in gives image out, drawing in gives drawing out.
    bool follows_input_type() const override { return true; }

    // The track, or null when a damaged stream gave another kind.
    CCorrectorSubColumn* track() const;
};
