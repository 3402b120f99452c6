// The AVX2 loops of Add and Multiply over one row of samples, built apart with
// -mavx2 and reached only where simd_level() allows. Each combines the leading
// samples in whole 64-byte steps, d = f(d, s), and answers how many it did.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arith_rows {

size_t add8_avx2(uint8_t* d, const uint8_t* s, size_t n);
size_t add16_avx2(uint16_t* d, const uint16_t* s, size_t n);
// round(a * b / 255), the product table's entry.
size_t multiply8_avx2(uint8_t* d, const uint8_t* s, size_t n);
// floor(a * b / 65535).
size_t multiply16_avx2(uint16_t* d, const uint16_t* s, size_t n);

}  // namespace arith_rows
