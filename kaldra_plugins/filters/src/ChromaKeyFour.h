// The chroma key's four-pixel step for 8-bit rows, built for processors with
// AVX2: the plain loop's distance test and result, four lanes at once.
#pragma once

namespace chroma_key {

// The key's colour, far bound, tolerance and inner radius as the row uses them.
struct KeyParams {
    double kr, kg, kb, reject, tolerance, inner;
};

// Keys the four RGBA8 pixels at p in place, changing only those the plain
// loop would. Called only where simd_level() reports AVX2.
void key_four_avx2(const KeyParams& k, unsigned char* p);

}  // namespace chroma_key
