// The box blur's 16-bit RGBA rows for processors with AVX2: two rows at once,
// each pixel's four sums in one half of a register, so the running sums of
// both rows advance together. Means as the plain loop: ((sum + r) m) >> 47.
#pragma once
#include <algorithm>
#include <cstdint>

namespace box_rows {
namespace {

// Calls step (i, add_in, sub_in) for outputs i = 0 .. w - 1 of a row of sw
// source pixels: output i's window is x0 + i - r .. x0 + i + r; add_in tells
// whether its entering column x0 + i + r is inside the source, sub_in whether
// its leaving column x0 + i - r is. The middle run, where both are, goes
// without the checks. Internal linkage: the AVX2 unit keeps its own copy.
template <class Step>
__attribute__((always_inline)) inline void each_output(int64_t x0, int r, int sw, int w, Step&& step) {
    const int64_t both_lo = std::clamp<int64_t>(std::max(-x0 - r, r - x0), 0, w);
    const int64_t both_hi = std::clamp<int64_t>(std::min(int64_t(sw) - x0 - r, int64_t(sw) + r - x0), both_lo, w);
    auto checked = [&](int64_t i) __attribute__((always_inline)) {
        const int64_t x = x0 + i;
        step(i, x + r >= 0 && x + r < sw, x - r >= 0 && x - r < sw);
    };
    int64_t i = 0;
    for (; i < both_lo; ++i) checked(i);
    for (; i < both_hi; ++i) step(i, true, true);
    for (; i < w; ++i) checked(i);
}

}  // namespace

// Blurs source rows a and b (sw pixels each) into oa and ob (w pixels each):
// output i's window is source x0 + i - r .. x0 + i + r, outside counting zero.
// multiplier: ceil(2^47 / (2r + 1)), with every window sum below 2^32.
void blur_row_pair_rgba16_avx2(const uint16_t* a, const uint16_t* b, uint16_t* oa, uint16_t* ob, int sw, int64_t x0,
                               int w, int r, uint64_t multiplier);

}  // namespace box_rows
