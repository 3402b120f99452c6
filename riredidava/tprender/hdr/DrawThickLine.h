// The thickening of one ink colour: its coverage spread by the kernel as grey
// runs arrive, amplified by the line's gain and composited row by row through
// the pixmap's pixel rows, at its own sample depth.
#pragma once
#include <cstdint>
#include <vector>

#include "BlendStripSet.h"
#include "ColourStrip.h"
#include "LineKernels.h"

class DrawingRenderer;
class SpanScaler;

class DrawThickLine {
public:
    DrawThickLine(DrawingRenderer& renderer, double width, double sharpness, int code, int margin);
    int code() const { return code_; }
    void add_constant_run(const SpanScaler& s, int row, int start, int end, int g);
    void draw_thickline_rnd(const SpanScaler& s, int row, int start, int end, const std::uint8_t* greys,
                            const std::uint8_t* clamps);
    void advance_to(int row);
    void finish();

private:
    void write_row(int y);
    DrawingRenderer& renderer_;
    int code_;
    int row_;
    SincKernel kernel_;
    ScaledKernelTable table_;
    ColourStrip strip_;
    ThickLineGain gain_;
    int margin_;
    std::vector<std::uint8_t> buffer_;
    // The output row: straight RGBA at the pixmap's sample depth.
    int sample_bytes_;
    std::vector<std::uint8_t> pixels_;
};
