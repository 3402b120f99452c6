// The 8-bit HSV adjustment's eight-pixel step (HSVStepsAVX2.cpp, built for
// AVX2): the single-precision hue, sector and rounding steps in eight lanes.
#pragma once
#include <cstdint>

namespace hsv_steps_avx2 {

// The results for eight pixels given as pixel_memo keys (red in the low byte)
// with their saturation tabled by largest x 256 + smallest sample and their
// value by largest, packed the same way into result. False, with nothing
// written, when a hue lands outside the six sectors.
bool eight(const uint32_t keys[8], const float* saturation, const float* value, uint32_t result[8]);

// The same for the eight pixels (24 bytes) at in, written to the 24 bytes at out.
bool eight_in_row(const uint8_t* in, const float* saturation, const float* value, uint8_t* out);

}  // namespace hsv_steps_avx2
