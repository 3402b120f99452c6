// The "Blur" node and its operation: a sinc blur by a radius in scene units.
// A radius wider than a few working pixels is blurred on a reduced rendering
// of the input, asked for upstream, and resampled back once, so the cost stays
// bounded however large the blur.
#pragma once
#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "IntRect.h"
#include "Matrix.h"
#include "Vector.h"

class CDataImageBase;
class QORPixmap;

class CNodeBlur : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeBlur)
public:
    static constexpr int kVersion = 95;

    // With its "Radius" track.
    CNodeBlur();
    CNodeBlur(const CNodeBlur& other) = default;
    // An older stream's extra value is read and dropped.
    explicit CNodeBlur(QORIStream& in);
    ~CNodeBlur() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) CNodeBlur(*this); }
    CNodeOp* make_op(int output_index) override;

    // The radius in scene units; 0 when negative, not finite or without a track.
    double radius_at(int frame);
};

// How one evaluation's blur maps output pixels to working pixels: working =
// scale * output + margin, per axis.
struct BlurGeometry {
    double max_radius = 1.0;
    Vector2 radius_px{0.0, 0.0};
    Vector2 scale{1.0, 1.0};
    IntVector2 margin{0, 0};
    Vector2 margin_full{0.0, 0.0};

    // From a radius in scene units, the output's view matrix and its render
    // mode word (0: working radius up to 16 pixels, else 4). False, with no
    // blur, when the matrix cannot be inverted: reported at the caller's
    // program-error source and line.
    bool set(double radius, const Matrix44& view, int render_mode);
    bool set(double radius, const Matrix44& view, int render_mode, const char* source, int line);
    // Too small to do anything: the node then acts as disabled.
    bool negligible() const { return radius_px.length() < 0.0001; }
    bool reduced() const { return scale.x != 1.0 || scale.y != 1.0; }
    IntRect to_working(const IntRect& r) const;
    IntRect to_output(const IntRect& r) const;
    // Output raster to working raster.
    Matrix44 reduce() const;
    // The input asked for the working raster and region of a non-empty output request.
    void request_input(CDataImageBase& input, const CDataImageBase& output) const;
    // The output region the input's region gives, within the requested one.
    BoundIntRect output_region(const BoundIntRect& input, const BoundIntRect& requested) const;
    // The blurred output region from the input's pixmap over its region
    // (consumed); when reduced, resampled back to the output's size. Null when
    // the blur could not be made.
    QORPixmap* blur(QORPixmap* input, const IntRect& input_region, const IntRect& output_region,
                    ProgressMonitor* cancel) const;
};

class CNodeBlurOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void copy_request_data_to_inputs() override;
    void init_data(ProgressMonitor* progress) override;
    void generate_data(ProgressMonitor* progress) override;

    const BlurGeometry& geometry() const { return geometry_; }

private:
    BlurGeometry geometry_;
};
