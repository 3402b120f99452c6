// The worker of both perspective nodes: asks its input for the source area the
// requested output needs (at reduced size when the tilt shrinks it strongly)
// and resamples it through the homography.
#pragma once
#include "CNodeOp.h"
#include "IntRect.h"
#include "Matrix.h"

class CNodePerspective;

class CNodePerspectiveOp : public CNodeOp {
public:
    explicit CNodePerspectiveOp(CNodePerspective* node);
    ~CNodePerspectiveOp() override;
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // effective = (output placement) x node matrix x scale (1/k, 1/k, 1).
    void set_scale(double k);
    const Matrix44& node_matrix() const { return node_matrix_; }
    const Matrix44& effective_matrix() const { return effective_; }

    // Half the side of the largest area asked of the input: a request whose
    // source is unbounded (a corner behind the projection) stops here.
    static constexpr int kRequestCap = 4096;

private:
    Matrix44 node_matrix_;
    Matrix44 effective_;
};

// The bounding rectangle of r's corners mapped through m, each clamped into
// bound and rounded outwards; false when a corner lies behind the projection
// (w <= 1e-6) or maps to no number.
bool map_rect_through(const Matrix44& m, const IntRect& r, const IntRect& bound, IntRect& out);
// Rows and columns 0, 1 and 3: the plane homography of a 4x4 placement.
Matrix33 plane_homography(const Matrix44& m);
// The homography as a placement acting on (x, y, 0, 1).
Matrix44 placement_of(const Matrix33& h);
