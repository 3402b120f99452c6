// The box blur's 16-bit RGBA rows for processors with AVX2: two rows at once,
// each pixel's four sums in one half of a register, so the running sums of
// both rows advance together. Means as the plain loop: ((sum + r) m) >> 47.
#pragma once
#include <cstdint>

namespace box_rows {

// Blurs source rows a and b (sw pixels each) into oa and ob (w pixels each):
// output i's window is source x0 + i - r .. x0 + i + r, outside counting zero.
// multiplier: ceil(2^47 / (2r + 1)), with every window sum below 2^32.
void blur_row_pair_rgba16_avx2(const uint16_t* a, const uint16_t* b, uint16_t* oa, uint16_t* ob, int sw, int64_t x0,
                               int w, int r, uint64_t multiplier);

}  // namespace box_rows
