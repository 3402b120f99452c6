// Built with -mavx2; reached only through simd_level().
#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>

#include "BoxBlurRows.h"

namespace box_rows {

void blur_row_pair_rgba16_avx2(const uint16_t* a, const uint16_t* b, uint16_t* oa, uint16_t* ob, int sw, int64_t x0,
                               int w, int r, uint64_t multiplier) {
    const __m256i m_lo = _mm256_set1_epi64x(int64_t(multiplier & 0xffffffffu));
    const __m256i m_hi = _mm256_set1_epi64x(int64_t(multiplier >> 32));
    const __m256i half = _mm256_set1_epi32(r);
    // Pixel x of a in the low lane, of b in the high one, as 32-bit samples.
    auto load = [&](int64_t x) __attribute__((always_inline)) {
        const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x * 4));
        const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x * 4));
        return _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(pa, pb));
    };
    // The 64-bit lanes' low halves times the multiplier, shifted down.
    auto times = [&](__m256i t) __attribute__((always_inline)) {
        const __m256i lo = _mm256_mul_epu32(t, m_lo), hi = _mm256_mul_epu32(t, m_hi);
        return _mm256_srli_epi64(_mm256_add_epi64(lo, _mm256_slli_epi64(hi, 32)), 47);
    };
    auto put = [&](int64_t i, __m256i sum) __attribute__((always_inline)) {
        const __m256i t = _mm256_add_epi32(sum, half);
        const __m256i m = _mm256_or_si256(times(t), _mm256_slli_epi64(times(_mm256_srli_epi64(t, 32)), 32));
        // Means up to 65535: each lane's four in its low 64 bits.
        const __m256i p = _mm256_packus_epi32(m, m);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(oa + i * 4), _mm256_castsi256_si128(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ob + i * 4), _mm256_extracti128_si256(p, 1));
    };
    __m256i sum = _mm256_setzero_si256();
    const int64_t first = std::max<int64_t>(0, x0 - r), last = std::min<int64_t>(sw, x0 + r);
    for (int64_t x = first; x < last; ++x) sum = _mm256_add_epi32(sum, load(x));
    each_output(x0, r, sw, w, [&](int64_t i, bool add_in, bool sub_in) __attribute__((always_inline)) {
        const int64_t x = x0 + i;
        if (add_in) sum = _mm256_add_epi32(sum, load(x + r));
        put(i, sum);
        if (sub_in) sum = _mm256_sub_epi32(sum, load(x - r));
    });
}

}  // namespace box_rows
#endif
