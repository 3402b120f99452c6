// The "Ink/Paint Split" node: turns a level's drawing data into two images,
// the ink lines alone (output 0) and the paint alone (output 1).
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"

class CDataDrawingToImageConvertor;

class CNodeIPSplit : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeIPSplit)
public:
    enum Output { kInk = 0, kPaint = 1 };

    CNodeIPSplit() = default;
    CNodeIPSplit(const CNodeIPSplit& other) = default;
    explicit CNodeIPSplit(QORIStream& in) : DWNode(in) {}
    ~CNodeIPSplit() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeIPSplit(*this); }

    CNodeOp* make_op(int output_index) override;
    MessageText output_channel_label(int output_index) const override;
};

class CNodeIPSplitOp : public CNodeOp {
public:
    CNodeIPSplitOp(CNode* node, bool ink) : CNodeOp(node), ink_(ink ? 1 : 0) {}
    ~CNodeIPSplitOp() override;

    bool is_ink() const { return ink_ != 0; }
    // The converter of the previous step is forgotten.
    void reset(CNode& node) override;
    // A new converter for this step, set to the ink or paint entry, turns the
    // image request into the drawing request of the input.
    void copy_request_data_to_inputs() override;
    // The area the drawing covers and whether it is opaque there.
    void init_data(ProgressMonitor* progress) override;
    // The ink or the paint drawn into the output's image; the converter goes.
    void generate_data(ProgressMonitor* progress) override;
    void disabled_copy_request_data_to_inputs() override { copy_request_data_to_inputs(); }
    void disabled_init_data(ProgressMonitor* progress) override { init_data(progress); }
    void disabled_generate_data(ProgressMonitor* progress) override { generate_data(progress); }
    bool always_evaluate() const override { return true; }

    CDataDrawingToImageConvertor* split_converter() const { return converter_.get(); }

private:
    bool connected() const;

    unsigned char ink_;
    std::unique_ptr<CDataDrawingToImageConvertor> converter_;
};
