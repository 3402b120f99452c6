// The AVX2 loop of the 8-bit tint (PixOpTintAVX2.cpp, built for AVX2): eight
// opaque four-sample pixels at a time, with the plain loop's integer
// arithmetic worked in 32-bit lanes.
#pragma once
#include <cstdint>

namespace tint_avx2 {

// Tints the pixels of row from x in blocks of eight while a whole block is
// opaque; returns where it stopped (at a block holding a pixel that is not
// opaque, or fewer than eight before width). tint: the three tint components
// in 1/65536 (below 2^31); A the amount and K = 65536 - A; alpha_first for the
// alpha-first layout.
int opaque_run(uint8_t* row, int x, int width, const uint32_t tint[3], uint32_t A, uint32_t K, bool alpha_first);

}  // namespace tint_avx2
