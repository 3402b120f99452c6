// The lighting node's operation: the input blurred by a radius in the final
// view's units (on a reduced rendering when the blur is wide, so its cost
// stays bounded), tinted, and handed on as lighting data with the node's mode
// and exposure. Disabled, it still makes a light, unblurred and untinted.
#pragma once
#include "CNodeBlur.h"
#include "FilterSettingNodes.h"
#include "QORColour.h"

class QORNodeBacklightOp : public QORNodeExposureOp {
public:
    using QORNodeExposureOp::QORNodeExposureOp;
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    void disabled_copy_request_data_to_inputs() override;
    void disabled_init_data(ProgressMonitor* progress) override;
    void disabled_generate_data(ProgressMonitor* progress) override;

    const BlurGeometry& geometry() const { return geometry_; }

private:
    void set_lighting();

    BlurGeometry geometry_;
    QORColour colour_;
    double factor_ = 0.0;
};
