// The sums a reducing grey pass keeps per destination pixel of its row, and
// their averages laid over the row's pixels with alpha when it is flushed.
#pragma once
#include <cstdint>

// Each add brings at most 255 per unit of weight to each colour sum.
struct PixelSums {
    std::uint32_t r = 0, g = 0, b = 0, a = 0, w = 0;
};

// A reducing row's sums in four 16-bit fields (red lowest) and their
// weight, added to while no pixel's weight can pass 257.
struct PackedSums {
    std::uint64_t rgba = 0;
    std::uint32_t w = 0, unused = 0;
};

namespace row_averages {
// Pixels [lo, hi) of a row of RGBA pixels take the averages of sums[lo, hi);
// pixels without weight or with a zero average alpha are left.
void over_alpha_plain(std::uint8_t* line, const PixelSums* sums, int lo, int hi);
// The same bytes, each pixel's channels at once in floats (SSE2).
void over_alpha(std::uint8_t* line, const PixelSums* sums, int lo, int hi);
void over_alpha(std::uint8_t* line, const PackedSums* sums, int lo, int hi);
}  // namespace row_averages
