// The run-length span formats: DG_RUNS_FILL blocks made from DG_RGBA8 images
// (runs of colour indices with a colour table) and DG_RUNS_OTHER blocks made
// from DG_GREY8 images (16-bit words: gaps of transparent pixels, spans of
// palette indices). Factories of their encoders; dg_register_span_engines
// enters them with the span painters.
#pragma once
#include <cstdint>

class DGImage;
class DGOpEngine;

namespace dg_span {

// DG_RUNS_OTHER stream words.
constexpr uint32_t kEnd = 0xFFFF;          // in the place of a gap: the picture ends
constexpr uint32_t kLongestGap = 65530;    // a longer gap is written as pieces with empty spans
constexpr int kWidestRow = 65534;          // span lengths are 16-bit and never cross a row end
constexpr int kFirstTransparent = 254;     // grey values 254 and 255 are not stored
// DG_RUNS_FILL colour tables hold at most this many colours (indices 1 and up).
constexpr uint32_t kMostColours = 65534;
constexpr uint32_t kLongestRun = 65535;

// DG_RGBA8 -> DG_RUNS_FILL and DG_GREY8 -> DG_RUNS_OTHER convert engines. A
// failed encoding (too many colours, a row too wide, no memory) leaves the
// destination's block as it was and leaves the call not handled.
DGOpEngine* make_fill_encoder(DGImage& source);
DGOpEngine* make_span_encoder(DGImage& source);

}  // namespace dg_span
