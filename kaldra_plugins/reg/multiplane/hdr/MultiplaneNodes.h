// The multiplane nodes: CNodeDepth turns the image at its input into one layer
// placed at an animated depth; CNodeMPCamera renders every layer reaching its
// one input, farthest first, through an animated perspective camera.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "Matrix.h"

#include <vector>

class NumericSubColumn;
struct MultiPlaneLayer;

// The width of the frame the camera shows at unit scale, in world units.
constexpr double kMultiplaneFieldWidth = 60.0 * 12.0;

class CNodeDepth : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeDepth)
public:
    CNodeDepth();
    CNodeDepth(const CNodeDepth& other) = default;
    explicit CNodeDepth(QORIStream& in) : DWNode(in) {}
    ~CNodeDepth() override;
    QORObject* copy() const override { return new CNodeDepth(*this); }

    CNodeOp* make_op(int output_index) override;
    // A translation along z by the depth.
    Matrix44 transform_at(int frame) override { return layer_transform_at(frame); }
    double depth(int frame) const override { return depth_at(frame); }

    NumericSubColumn* depth_track() const;
    double depth_at(int frame) const;
    Matrix44 layer_transform_at(int frame) const;

    static constexpr int kVersion = 121;
};

class CNodeMPCamera : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeMPCamera)
public:
    CNodeMPCamera();
    CNodeMPCamera(const CNodeMPCamera& other) = default;
    explicit CNodeMPCamera(QORIStream& in) : DWNode(in) {}
    ~CNodeMPCamera() override;
    QORObject* copy() const override { return new CNodeMPCamera(*this); }

    CNodeOp* make_op(int output_index) override;
    // Its one input takes any number of layers.
    bool accepts_input_connection(int input_index) const override { return input_index == 0; }
    bool is_camera() const override { return true; }
    Matrix44 transform_at(int frame) override { return camera_transform_at(frame); }
    // Columns of older scenes carried a track 3: it goes on binding.
    bool bind_to_owner() override;

    NumericSubColumn* depth_track() const;
    NumericSubColumn* lens_angle_track() const;
    NumericSubColumn* east_track() const;
    NumericSubColumn* north_track() const;
    NumericSubColumn* angle_track() const;

    double depth_at(int frame) const;
    // Radians, in the stored sign (the viewing angle is its negation).
    double lens_angle_at(int frame) const;
    double east_at(int frame) const;
    double north_at(int frame) const;
    double angle_at(int frame) const;
    // The focal distance: where a layer in front of the camera plane shows at its own size.
    double focal_distance_at(int frame) const;
    double true_size_depth_at(int frame) const { return focal_distance_at(frame) + depth_at(frame); }
    // Projection x rotation x move back by f + D x move by (-E/W, -N/S).
    Matrix44 camera_transform_at(int frame) const;

    static constexpr int kVersion = 121;
};

class CNodeDepthOp : public CNodeOp {
public:
    explicit CNodeDepthOp(CNodeDepth* node) : CNodeOp(node) {}
    ~CNodeDepthOp() override;
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    // Combining still places the layer; passing through hands the request on.
    void disabled_copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void disabled_init_data(ProgressMonitor* progress) override { init_data(progress); }
    void generate_data(ProgressMonitor*) override {}
    void disabled_generate_data(ProgressMonitor*) override {}

    double depth() const { return depth_; }

private:
    double depth_ = 0.0;
    Matrix44 layer_transform_;
};

class CNodeMPCameraOp : public CNodeOp {
public:
    explicit CNodeMPCameraOp(CNodeMPCamera* node) : CNodeOp(node) {}
    ~CNodeMPCameraOp() override;
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void disabled_copy_request_data_to_inputs() override { copy_request_data_to_inputs(); }
    void init_data(ProgressMonitor* progress) override;
    void disabled_init_data(ProgressMonitor* progress) override { init_data(progress); }
    void generate_data(ProgressMonitor* progress) override;
    void disabled_generate_data(ProgressMonitor* progress) override { generate_data(progress); }

private:
    // Each layer drawn straight onto the frame, farthest first, through rows of
    // the frame's pixmap; false, nothing changed, unless every layer allows it.
    bool draw_layers_onto_frame(std::vector<MultiPlaneLayer>& layers);

    double camera_depth_ = 0.0;
    Matrix44 camera_transform_;
    // Where in the frame's pixels each layer's rows start, in the layers' order;
    // empty when the layers have buffers of their own.
    std::vector<const unsigned char*> frame_rows_;
};
