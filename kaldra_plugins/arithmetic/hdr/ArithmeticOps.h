// The operations of the arithmetic nodes. Each brings its two input images
// onto one pixel grid and combines them in place into the first: over the
// union of their areas (add, difference, mix, min, max), their intersection
// (multiply) or the main input's area (subtract).
#pragma once
#include "CNodeOp.h"

class BoundIntRect;
class QORPixmap;

// Shared by every arithmetic op: never bypassed, never handing an input on.
class QORNodeImgArithOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    bool always_evaluate() const override { return true; }
    bool bypassed_when_isolating() const override { return false; }
    bool transparent_when_isolating() const override { return false; }
};

class QORNodeImgPairOp : public QORNodeImgArithOp {
public:
    using QORNodeImgArithOp::QORNodeImgArithOp;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // Writes the result into first; second is unchanged.
    virtual void combine(QORPixmap* first, QORPixmap* second) = 0;
    // The two images (either may be null, both are consumed) on the union of
    // their areas, combined; null when the union is empty or no image came.
    QORPixmap* combine_images(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b, const BoundIntRect& rb);
};

class QORNodeImgAddOp : public QORNodeImgPairOp {
public:
    using QORNodeImgPairOp::QORNodeImgPairOp;
    void combine(QORPixmap* first, QORPixmap* second) override;
};

class QORNodeImgMinOp : public QORNodeImgPairOp {
public:
    using QORNodeImgPairOp::QORNodeImgPairOp;
    void combine(QORPixmap* first, QORPixmap* second) override;
};

class QORNodeImgMaxOp : public QORNodeImgPairOp {
public:
    using QORNodeImgPairOp::QORNodeImgPairOp;
    void combine(QORPixmap* first, QORPixmap* second) override;
};

class QORNodeImgDiffOp : public QORNodeImgPairOp {
public:
    using QORNodeImgPairOp::QORNodeImgPairOp;
    void reset(CNode& node) override;
    void combine(QORPixmap* first, QORPixmap* second) override;

    double low = 0.0;
    double high = 1.0;
};

class QORNodeImgMixOp : public QORNodeImgPairOp {
public:
    using QORNodeImgPairOp::QORNodeImgPairOp;
    void reset(CNode& node) override;
    void combine(QORPixmap* first, QORPixmap* second) override;

    double ratio = 0.5;
};

class QORNodeImgMulOp : public QORNodeImgArithOp {
public:
    using QORNodeImgArithOp::QORNodeImgArithOp;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // The product over the intersection of the areas; null (both consumed)
    // when either image is missing or the areas do not overlap.
    static QORPixmap* multiply_images(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b, const BoundIntRect& rb);
};

class QORNodeImgSubOp : public QORNodeImgArithOp {
public:
    using QORNodeImgArithOp::QORNodeImgArithOp;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    // The main image a less b where b lies; a comes back unchanged without b,
    // null when a is missing or its area empty (both consumed).
    static QORPixmap* subtract_images(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b, const BoundIntRect& rb);
};
