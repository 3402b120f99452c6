// The "Lighting Composite" node: its one lighting input, fed by any number of
// connections, is merged (lights laid onto what came before them) and handed
// on as an image. Disabling it changes nothing.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"

class QORNodeBLComposite : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeBLComposite)
public:
    QORNodeBLComposite() = default;
    QORNodeBLComposite(const QORNodeBLComposite& other) = default;
    explicit QORNodeBLComposite(QORIStream& in) : DWNode(in) {}
    ~QORNodeBLComposite() override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeBLComposite(*this); }
    CNodeOp* make_op(int output_index) override;
};

class QORNodeBLCompositeOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void disabled_copy_request_data_to_inputs() override { copy_request_data_to_inputs(); }
    void disabled_init_data(ProgressMonitor* progress) override { init_data(progress); }
    void disabled_generate_data(ProgressMonitor* progress) override { generate_data(progress); }
    bool bypassed_when_isolating() const override { return false; }
    bool transparent_when_isolating() const override { return false; }
};
