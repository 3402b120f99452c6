// The "Reg Matte" node: pairs a drawing (channel 0) with the image used as its
// registration matte (channel 1); in rendering it passes the drawing through,
// and its op in matte mode delivers the matte image instead.
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "IntRect.h"
#include "QORPixmap.h"

class CNodeRegMatte : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRegMatte)
public:
    CNodeRegMatte() = default;
    CNodeRegMatte(const CNodeRegMatte& other) = default;
    explicit CNodeRegMatte(QORIStream& in) : DWNode(in) {}
    ~CNodeRegMatte() override;
    QORObject* copy() const override { return new CNodeRegMatte(*this); }
    CNodeOp* make_op(int output_index) override;
    MessageText input_channel_label(int input_index) const override;
};

// The node's op: the drawing passed through, or with the matte flag set (the
// matte files of a saved registration) the request sent to the matte image
// input, whose image and region the op then keeps.
class CNodeRegMatteOp : public CNodeOp {
public:
    explicit CNodeRegMatteOp(CNode* node);
    ~CNodeRegMatteOp() override;

    void set_matte_mode(bool on) { matte_mode_ = on; }
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // After a generation in matte mode: the matte's region (empty for none)
    // and its image, handed over.
    const BoundIntRect& matte_region() const { return matte_region_; }
    std::unique_ptr<QORPixmap> take_matte() { return std::move(matte_); }

private:
    bool matte_mode_ = false;
    BoundIntRect matte_region_;
    std::unique_ptr<QORPixmap> matte_;
};
