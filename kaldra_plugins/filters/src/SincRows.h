// The sinc blur's inner loops: one output row as the rounded weighted sum of
// several rows. 8 bits: 16-bit products summed in pairs (pmaddwd); 16 bits:
// unsigned 16-bit products widened to 32-bit sums (the low and high halves).
#pragma once
#include <cstdint>

namespace sinc_rows {

// out[i] = (sum over k of w[k] rows[k][i] + 16384) >> 15 for i < n. Weights
// below 32768, at most 32768 in all, so no sum overflows a byte once shifted.
void weighted_sum_u8(const uint8_t* const* rows, const int16_t* w, int taps, uint8_t* out, int n);

// The same loop for processors with AVX2; called only where they have it.
void weighted_sum_u8_avx2(const uint8_t* const* rows, const int16_t* w, int taps, uint8_t* out, int n);

// What the scalar tail and the plain build compute.
// Internal linkage: the AVX2 unit's copy must never stand in for this one.
static inline uint8_t weighted_at(const uint8_t* const* rows, const int16_t* w, int taps, int i) {
    uint32_t a = 16384;
    for (int k = 0; k < taps; ++k) a += uint32_t(w[k]) * rows[k][i];
    return static_cast<uint8_t>(a >> 15);
}

// The same for 16-bit samples with weights up to 32768, at most 32768 in all
// (so every sum fits 32 bits and every result 16).
void weighted_sum_u16(const uint16_t* const* rows, const uint16_t* w, int taps, uint16_t* out, int n);

// The 16-bit loop for processors with AVX2; called only where they have it.
void weighted_sum_u16_avx2(const uint16_t* const* rows, const uint16_t* w, int taps, uint16_t* out, int n);

static inline uint16_t weighted_at(const uint16_t* const* rows, const uint16_t* w, int taps, int i) {
    uint32_t a = 16384;
    for (int k = 0; k < taps; ++k) a += uint32_t(w[k]) * rows[k][i];
    return static_cast<uint16_t>(a >> 15);
}

}  // namespace sinc_rows
