// Built with -mavx2; reached only through simd_level(). Nothing from other
// headers' inline functions, so no AVX2 copy of them reaches other callers.
#if defined(__x86_64__)
#include <immintrin.h>

#include "RegBlurRows.h"

namespace reg_blur_rows {

std::size_t folded_avx2(const std::uint8_t* centre, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        const std::int32_t* words, int pairs, std::uint8_t* out, std::size_t n) {
    // Two mirrored samples add up to at most 510 and a weight is below 32768,
    // so a 16-bit product pair (pmaddwd) never overflows its 32 bits.
    auto at = [](const std::uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    // Sums of 16 samples as two vectors of 32-bit lanes.
    struct Sums {
        __m256i lo, hi;
    };
    auto add = [](Sums& s, __m256i a, __m256i b, __m256i ww) {
        s.lo = _mm256_add_epi32(s.lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), ww));
        s.hi = _mm256_add_epi32(s.hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), ww));
    };
    // The unpacks and the pack both stay within 128-bit lanes, so the words
    // come back in order; the sums are at most 255 << 15.
    auto bytes = [](const Sums& s) {
        const __m256i v = _mm256_packs_epi32(_mm256_srli_epi32(s.lo, 15), _mm256_srli_epi32(s.hi, 15));
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
    };
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    // 32 samples a step, then 16.
    for (; i + 32 <= n; i += 32) {
        Sums s0{zero, zero}, s1{zero, zero};
        int j = 0;
        for (; j + 2 <= pairs; j += 2) {
            const __m256i ww = _mm256_set1_epi32(words[j / 2]);
            const std::uint8_t *l0 = lo[j] + i, *h0 = hi[j] + i, *l1 = lo[j + 1] + i, *h1 = hi[j + 1] + i;
            add(s0, _mm256_add_epi16(at(l0), at(h0)), _mm256_add_epi16(at(l1), at(h1)), ww);
            add(s1, _mm256_add_epi16(at(l0 + 16), at(h0 + 16)), _mm256_add_epi16(at(l1 + 16), at(h1 + 16)), ww);
        }
        // The last odd pair beside the centre, or the centre alone.
        const __m256i ww = _mm256_set1_epi32(words[j / 2]);
        const bool odd = j < pairs;
        const __m256i a0 = odd ? _mm256_add_epi16(at(lo[j] + i), at(hi[j] + i)) : zero;
        const __m256i a1 = odd ? _mm256_add_epi16(at(lo[j] + i + 16), at(hi[j] + i + 16)) : zero;
        add(s0, a0, at(centre + i), ww);
        add(s1, a1, at(centre + i + 16), ww);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes(s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), bytes(s1));
    }
    for (; i + 16 <= n; i += 16) {
        Sums s{zero, zero};
        int j = 0;
        for (; j + 2 <= pairs; j += 2)
            add(s, _mm256_add_epi16(at(lo[j] + i), at(hi[j] + i)), _mm256_add_epi16(at(lo[j + 1] + i), at(hi[j + 1] + i)),
                _mm256_set1_epi32(words[j / 2]));
        const __m256i a = j < pairs ? _mm256_add_epi16(at(lo[j] + i), at(hi[j] + i)) : zero;
        add(s, a, at(centre + i), _mm256_set1_epi32(words[j / 2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes(s));
    }
    return i;
}

}  // namespace reg_blur_rows
#endif
