// Multiplane data (type 103): the layers that depth nodes hand to a multiplane
// camera, each an image placed at a depth, with the request that travelled up
// (the camera depth, and the depth of the layer it was asked for).
#pragma once
#include <memory>
#include <vector>

#include "CDataImageBase.h"

class CNodeOp;

// One layer: image data not owned, its depth and the operation whose output
// reaches the camera's input for it.
struct MultiPlaneLayer {
    CData* data = nullptr;
    double depth = 0.0;
    CNodeOp* source = nullptr;
    int input_index = -1;  // set by the camera for the frame, not copied
};

class CDataMultiPlane : public CDataImageBase {
public:
    CDataMultiPlane() = default;
    CDataMultiPlane(const CDataMultiPlane&) = delete;
    CDataMultiPlane& operator=(const CDataMultiPlane&) = delete;
    ~CDataMultiPlane() override;

    // The record of type 103, made on the first call.
    static CDataTypeInfo* info();
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return kDataMultiPlane; }

    // Several connections: the request goes to every source unchanged.
    void merge_requests(OpInput&, ProgressMonitor*, const IntBuffer&) override {}
    void merge_request_from(CData&, ProgressMonitor*) override {}
    // The connections' layers appended in the input's connection order.
    void init_merged(OpInput& input, ProgressMonitor* progress) override;
    void generate_merged(OpInput&, ProgressMonitor*) override {}
    void generate_merged_in_order(OpInput&, ProgressMonitor*, const IntBuffer&) override {}
    void merge_result_from(CData&, ProgressMonitor*) override {}
    // The image request and both depths.
    void copy_request_from(const CData& other) override;
    // Copies of this data's layers appended to the other's.
    void pass_result_to(CData& other, ProgressMonitor* progress) override;
    // Drops the layers, then the request.
    void reset_request() override;
    void clear() override { reset_request(); }

    void merge(const CDataMultiPlane& other);
    void clear_layers() { layers_.clear(); }
    // Only layers behind the camera plane are kept.
    void add_layer(CData* data, double depth, CNodeOp* source);
    // Farthest first; equal depths keep their order.
    void sort_layers();
    const std::vector<MultiPlaneLayer>& layers() const { return layers_; }
    std::vector<MultiPlaneLayer>& layers() { return layers_; }

    float layer_depth() const { return layer_depth_; }
    float camera_depth() const { return camera_depth_; }
    void set_layer_depth(double d) { layer_depth_ = static_cast<float>(d); }
    void set_camera_depth(double d) { camera_depth_ = static_cast<float>(d); }

private:
    std::vector<MultiPlaneLayer> layers_;
    float layer_depth_ = 0.0f;
    float camera_depth_ = 0.0f;
};
