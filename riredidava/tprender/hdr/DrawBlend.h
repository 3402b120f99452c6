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
    void write_row(int y, const std::uint16_t* out);
    DrawingRenderer& renderer_;
    SincKernel kernel_;
    BlendStripSet strips_;
    int margin_;
};
