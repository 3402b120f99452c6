// The 8-bit HSV adjustment's eight-pixel step (HSVStepsAVX2.cpp, built for
// AVX2): the single-precision hue, sector and rounding steps in eight lanes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hsv_steps_avx2 {

// The results for eight pixels given as pixel_memo keys (red in the low byte)
// with their saturation tabled by largest x 256 + smallest sample and their
// value by largest (value null: the largest sample itself), packed the same
// way into result. False, with nothing written, when a hue lands outside the
// six sectors.
bool eight(const uint32_t keys[8], const float* saturation, const float* value, uint32_t result[8]);

// The same for the n pixels (3 bytes each) at in, written to out, in groups
// of eight: how many were written, less than n rounded down to eight where a
// group's hue lands outside the sectors (that group is not written).
size_t row(const uint8_t* in, size_t n, const float* saturation, const float* value, uint8_t* out);

}  // namespace hsv_steps_avx2
