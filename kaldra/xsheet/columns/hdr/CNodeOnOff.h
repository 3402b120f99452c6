// The on/off node: passes its input through at the frames where its "OnOff"
// track shows a cell; elsewhere its output is empty and its input is asked
// for nothing.
#pragma once
#include "CNodeOp.h"
#include "DWNode.h"

class OnOffSubColumn;

class CNodeOnOff : public DWNode {
    CNODE_DECLARE_CLASS(CNodeOnOff)
public:
    // With its on/off track as sub-column 1.
    CNodeOnOff();
    CNodeOnOff(const CNodeOnOff& other) = default;
    explicit CNodeOnOff(QORIStream& in) : DWNode(in) {}
    ~CNodeOnOff() override;
    QORObject* copy() const override { return new CNodeOnOff(*this); }

    CNodeOp* make_op(int output_index) override;
    // A utility node: the type check passes its input's type through.
    bool is_structural() const override { return true; }

    OnOffSubColumn* on_off_track() const;
    // The node factory of the type's descriptor.
    static CNode* make(CNodeGraph* graph, unsigned char* result);
};

class CNodeOnOffOp : public CNodeOp {
public:
    explicit CNodeOnOffOp(CNode* node) : CNodeOp(node) {}
    ~CNodeOnOffOp() override;

    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    // A combining pass still switches; a disabled node hands the request on as is.
    void disabled_copy_request_data_to_inputs() override;
    bool always_evaluate() const override { return true; }
    bool default_true_op_query() const override { return true; }

    bool is_on() const { return is_on_; }

private:
    bool is_on_ = true;
};
