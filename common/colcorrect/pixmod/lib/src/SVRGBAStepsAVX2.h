// The 8-bit curve modifier's pixel steps eight pixels at a time
// (SVRGBAStepsAVX2.cpp, built for AVX2): the integers of svrgba::TabledBytes
// in lanes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace svrgba_avx2 {

// TabledBytes' tables: sv by largest x 256 + smallest straight sample, each
// curve by sample, and for opaque pixels the colour curves with their
// opacity applied.
struct Lanes {
    const uint32_t* sv;
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    const uint8_t* opacity;  // null for pixels without alpha
    const uint8_t* opaque[3];
};

// The results of the n pixels given as pixel_memo keys (red in the low byte;
// RGBA, or RGB when opacity is null), packed the same way into results. Both
// arrays hold n rounded up to eight; the keys past n must be pixels too.
void pixels(const uint32_t* keys, size_t n, const Lanes& t, uint32_t* results);

}  // namespace svrgba_avx2
