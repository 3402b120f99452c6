// The blend of one blend colour: paint runs gathered into per-colour strips,
// each finished row written over the pixmap where the strips touched it.
#pragma once
#include "BlendStripSet.h"
#include "LineKernels.h"

class DrawingRenderer;
class SpanScaler;

class DrawBlend {
public:
    DrawBlend(DrawingRenderer& renderer, double width, int margin);
    void add_span(const SpanScaler& s, int row, int start, int end, int code);
    void advance_to(int row);
    void finish();

private:
    // The pixel layouts the finished rows are written over.
    enum class Layout { Rgb8, Rgba8, Rgba16, Other };
    void write_row(int y, const std::uint16_t* out);
    DrawingRenderer& renderer_;
    Layout layout_;
    SincKernel kernel_;
    BlendStripSet strips_;
    int margin_;
};
