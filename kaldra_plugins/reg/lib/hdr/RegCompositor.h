// The matte and compositing pass of the registration op: from the inputs of a
// frame (drawings with their layers and matte layers, background lines,
// overlays and effects), their stacking order and registration links, the
// 1-bit mattes each registered drawing claims of its targets, and the layers
// cut and stacked against them into one canvas.
#pragma once
#include <memory>
#include <vector>

#include "RegInputType.h"
#include "ReggingLinks.h"

class MaskDGImage;
class ProgressMonitor;
class QOROrdering;
class QORPixmap;

// What the pass needs of one input, already placed on the output canvas.
class RegLayerSource {
public:
    enum MatteStyle { kRegOver, kRegUnder, kRegPaint };
    virtual ~RegLayerSource() = default;
    // Drawings: whether the layered image is there to draw from.
    virtual bool has_layers() const { return true; }
    // Draws over the canvas: for a drawing its layer (0 the paint, 1 the ink,
    // k + 1 the matte layer of its k-th target), for an image input the image.
    virtual void draw(int layer, QORPixmap& canvas) = 0;
    // The runs of fill layer n painted with the style ("Reg Over", "Reg
    // Under", or any other painted style but "Reg Off") drawn into the cleared
    // matte; false when there are none (or no such layer).
    virtual bool style_matte(int fill_layer, MatteStyle style, MaskDGImage& out) = 0;
    // The drawing data's colour change, applied to a canvas; false for none.
    virtual bool has_modifier() const { return false; }
    virtual void apply_modifier(QORPixmap&) {}
    // The reg blur radii the drawing data carries, in output pixels.
    virtual double blur_horizontal() const { return 0.0; }
    virtual double blur_vertical() const { return 0.0; }
};

struct RegCompositeInput {
    int type = kRegInkPaint;
    bool composite = true;
    RegLayerSource* source = nullptr;  // null: nothing to draw
};

class RegCompositor {
public:
    // A canvas of width x height at working scale s (the blur radii scale by it).
    RegCompositor(int width, int height, int scale) : width_(width), height_(height), scale_(scale) {}

    // Edge blending of the base layer (full-quality work).
    void set_edge_blend(bool on) { edge_blend_ = on; }
    // The ramp of the reg blur, times the mean radius.
    void set_ramp_factor(double f) { ramp_factor_ = f; }

    // The composite of the inputs (input i of the ordering is inputs[i]); null
    // when aborted, when the ordering does not cover the inputs, or when
    // memory runs out.
    QORPixmap* composite(const std::vector<RegCompositeInput>& inputs, const QOROrdering& ordering,
                         const ReggingLinks& links, ProgressMonitor* abort);

private:
    int width_;
    int height_;
    int scale_;
    bool edge_blend_ = false;
    double ramp_factor_ = 0.0;
};

// Same-size canvas operations of the pass, on premultiplied 8-bit RGBA.
namespace regcanvas {
QORPixmap* make(int width, int height);
void clear(QORPixmap& p);
// The source over the destination.
void over(const QORPixmap& src, QORPixmap& dst);
// The source's colour where the destination is opaque; the destination keeps its coverage.
void atop(const QORPixmap& src, QORPixmap& dst);
// Keeps the canvas inside (keep) or outside the matte's set bits.
void apply_matte(QORPixmap& canvas, const MaskDGImage& matte, bool keep);
// Scales the canvas by the image's alpha (keep) or by its complement.
void apply_alpha(QORPixmap& canvas, const QORPixmap& matte, bool keep);
// A bit wherever the canvas is fully opaque.
void opaque_bits(const QORPixmap& canvas, MaskDGImage& out);
}  // namespace regcanvas
