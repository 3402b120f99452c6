// The colour card ("Color Card") and its abstract base: a source that fills
// the requested rectangle with its "Color" track's colour and declares itself
// opaque, so that the layers below it at a layered input are not produced.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "QORColour.h"

class CNodeScreenBase : public DWNode {
    QOR_DECLARE_CLASS(CNodeScreenBase)
public:
    CNodeScreenBase() = default;
    CNodeScreenBase(const CNodeScreenBase& other) = default;
    explicit CNodeScreenBase(QORIStream& in) : DWNode(in) {}
    ~CNodeScreenBase() override;
    CNodeOp* make_op(int output_index) override;
    bool is_image_source() const { return true; }
    // The colour shown at the frame.
    virtual QORColour colour_at(int frame) = 0;
};

class CNodeScreen : public CNodeScreenBase {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeScreen)
public:
    CNodeScreen() = default;
    CNodeScreen(const CNodeScreen& other) = default;
    explicit CNodeScreen(QORIStream& in) : CNodeScreenBase(in) {}
    ~CNodeScreen() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeScreen(*this); }
    // The colour track's colour; its default without a track.
    QORColour colour_at(int frame) override;
    // The menu's factory: a node with its "Color" track.
    static CNode* make_with_track(CNodeGraph* graph, unsigned char* result);
};

class CNodeScreenOp : public CNodeOp {
public:
    explicit CNodeScreenOp(CNode* node) : CNodeOp(node) {}
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    bool bypassed_when_isolating() const override { return true; }
    bool always_evaluate() const override { return true; }
    const QORColour& colour() const { return colour_; }

private:
    QORColour colour_;
};
