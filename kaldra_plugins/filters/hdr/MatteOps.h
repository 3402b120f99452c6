// The operations of the matte nodes (an image kept or removed where a second
// image, the matte, is present), of matte over (the lower image brought in
// front of the upper inside a matte) and of opacity (every sample faded).
#pragma once
#include "CNodeOp.h"

class CNodeMatteOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    // Two inputs of different roles: never handed straight on.
    bool bypassed_when_isolating() const override { return false; }
    bool transparent_when_isolating() const override { return false; }
    bool always_evaluate() const override { return true; }

private:
    bool invert_ = false;
    bool use_alpha_ = true;
};

class CNodeMatteOverOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    bool bypassed_when_isolating() const override { return false; }
    bool transparent_when_isolating() const override { return false; }
    bool always_evaluate() const override { return true; }
};

class CNodeOpacityOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;
    double opacity() const { return opacity_; }

private:
    double opacity_ = 1.0;
};
