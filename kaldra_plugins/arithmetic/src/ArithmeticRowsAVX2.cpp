// Built with -mavx2; reached only through simd_level().
#include "ArithmeticRowsAVX2.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace arith_rows {
namespace {

// Two 32-byte steps at a time, written out: arrays over the steps stay on the
// stack at -O2.
template <typename T, typename Vec>
inline size_t each_step(T* d, const T* s, size_t n, Vec vec) {
    constexpr size_t kStep = 64 / sizeof(T);
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        auto* dv = reinterpret_cast<__m256i*>(d + i);
        const auto* sv = reinterpret_cast<const __m256i*>(s + i);
        const __m256i a0 = _mm256_loadu_si256(dv), a1 = _mm256_loadu_si256(dv + 1);
        const __m256i b0 = _mm256_loadu_si256(sv), b1 = _mm256_loadu_si256(sv + 1);
        _mm256_storeu_si256(dv, vec(a0, b0));
        _mm256_storeu_si256(dv + 1, vec(a1, b1));
    }
    return i;
}

// round(a * b / 255) of 16-bit lanes below 256 (see the SSE2 form).
inline __m256i mul255_epu16(__m256i a, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

}  // namespace

size_t add8_avx2(uint8_t* d, const uint8_t* s, size_t n) {
    return each_step(d, s, n, [](__m256i a, __m256i b) { return _mm256_adds_epu8(a, b); });
}

size_t add16_avx2(uint16_t* d, const uint16_t* s, size_t n) {
    return each_step(d, s, n, [](__m256i a, __m256i b) { return _mm256_adds_epu16(a, b); });
}

size_t multiply8_avx2(uint8_t* d, const uint8_t* s, size_t n) {
    return each_step(d, s, n, [](__m256i a, __m256i b) {
        const __m256i z = _mm256_setzero_si256();
        // Unpacking and packing work within each 128-bit lane, so the lanes
        // come back in order.
        const __m256i lo = mul255_epu16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z));
        const __m256i hi = mul255_epu16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z));
        return _mm256_packus_epi16(lo, hi);
    });
}

size_t multiply16_avx2(uint16_t* d, const uint16_t* s, size_t n) {
    return each_step(d, s, n, [](__m256i a, __m256i b) {
        const __m256i hi = _mm256_mulhi_epu16(a, b);
        const __m256i lo = _mm256_mullo_epi16(a, b);
        const __m256i short_of_carry = _mm256_cmpgt_epi16(_mm256_xor_si256(hi, _mm256_set1_epi16(0x7fff)),
                                                          _mm256_xor_si256(lo, _mm256_set1_epi16(-32768)));
        return _mm256_add_epi16(_mm256_add_epi16(hi, _mm256_set1_epi16(1)), short_of_carry);
    });
}

}  // namespace arith_rows
#else
namespace arith_rows {
size_t add8_avx2(uint8_t*, const uint8_t*, size_t) { return 0; }
size_t add16_avx2(uint16_t*, const uint16_t*, size_t) { return 0; }
size_t multiply8_avx2(uint8_t*, const uint8_t*, size_t) { return 0; }
size_t multiply16_avx2(uint16_t*, const uint16_t*, size_t) { return 0; }
}  // namespace arith_rows
#endif
