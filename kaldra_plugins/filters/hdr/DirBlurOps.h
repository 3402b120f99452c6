// The operation of the directional and motion blurs: the input is asked for
// in a raster rotated so that the blur runs along its rows, the rows are box
// blurred, and one resampling brings the result back into the output's grid.
// Pixels are never rotated before the blur.
#pragma once
#include "CNodeOp.h"
#include "IntRect.h"
#include "Matrix.h"

class QORNodeDirBlurOp : public CNodeOp {
public:
    QORNodeDirBlurOp(CNode* node, bool one_sided) : CNodeOp(node), one_sided_(one_sided) {}
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    double radius() const { return radius_; }
    double angle() const { return angle_; }
    // The blur length in output pixels.
    double length() const;

    // The rectangle bounding r's corners rotated by angle (radians) about the origin.
    static IntRect rotated_bounds(const IntRect& r, double angle);
    // The 4x4 rotation by angle about the origin.
    static Matrix44 rotation(double angle);

protected:
    bool one_sided_;
    double radius_ = 0.0;
    double angle_ = 0.0;
};

// Length and direction from the motion that the transforms downstream give
// between the sampled frame and the one before.
class QORNodeMotionBlurOp : public QORNodeDirBlurOp {
public:
    explicit QORNodeMotionBlurOp(CNode* node) : QORNodeDirBlurOp(node, true) {}
    void reset(CNode& node) override;
};
