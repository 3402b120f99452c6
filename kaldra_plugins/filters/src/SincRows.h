// The sinc blur's 8-bit inner loop: one output row as the rounded weighted sum
// of several rows, vectorised with 16-bit products summed in pairs (pmaddwd).
#pragma once
#include <cstdint>

namespace sinc_rows {

// out[i] = (sum over k of w[k] rows[k][i] + 16384) >> 15 for i < n. Weights
// below 32768, at most 32768 in all, so no sum overflows a byte once shifted.
void weighted_sum_u8(const uint8_t* const* rows, const int16_t* w, int taps, uint8_t* out, int n);

// The same loop for processors with AVX2; called only where they have it.
void weighted_sum_u8_avx2(const uint8_t* const* rows, const int16_t* w, int taps, uint8_t* out, int n);

// What the scalar tail and the plain build compute.
inline uint8_t weighted_at(const uint8_t* const* rows, const int16_t* w, int taps, int i) {
    uint32_t a = 16384;
    for (int k = 0; k < taps; ++k) a += uint32_t(w[k]) * rows[k][i];
    return static_cast<uint8_t>(a >> 15);
}

}  // namespace sinc_rows
