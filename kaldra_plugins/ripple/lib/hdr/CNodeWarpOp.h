// The operation of the warp nodes: asks for its input over the output's area
// grown by the map's largest displacement (finer, when filtering), then
// renders the output through the frame's map.
#pragma once
#include <memory>

#include "CNodeOp.h"

class WarpMap;

class CNodeWarpOp : public CNodeOp {
public:
    // The most input pixels the request grows by on a side, whatever the map says.
    static constexpr int kMaxMargin = 2048;
    // The finest the input is ever rendered, relative to the output.
    static constexpr double kMaxOversampling = 2.0;

    using CNodeOp::CNodeOp;
    ~CNodeWarpOp() override;
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    const WarpMap* map() const { return map_.get(); }
    int margin() const { return margin_; }
    double oversampling() const { return oversampling_; }

private:
    std::unique_ptr<WarpMap> map_;
    int margin_ = 0;
    double oversampling_ = 1.0;
};
