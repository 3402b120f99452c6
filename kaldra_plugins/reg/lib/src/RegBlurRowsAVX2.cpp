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
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i s_lo = _mm256_setzero_si256(), s_hi = _mm256_setzero_si256();
        int j = 0;
        for (; j + 2 <= pairs; j += 2) {
            const __m256i a = _mm256_add_epi16(at(lo[j] + i), at(hi[j] + i));
            const __m256i b = _mm256_add_epi16(at(lo[j + 1] + i), at(hi[j + 1] + i));
            const __m256i ww = _mm256_set1_epi32(words[j / 2]);
            s_lo = _mm256_add_epi32(s_lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), ww));
            s_hi = _mm256_add_epi32(s_hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), ww));
        }
        // The last odd pair beside the centre, or the centre alone.
        const __m256i a = j < pairs ? _mm256_add_epi16(at(lo[j] + i), at(hi[j] + i)) : _mm256_setzero_si256();
        const __m256i c = at(centre + i);
        const __m256i ww = _mm256_set1_epi32(words[j / 2]);
        s_lo = _mm256_add_epi32(s_lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, c), ww));
        s_hi = _mm256_add_epi32(s_hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, c), ww));
        // The unpacks and the pack both stay within 128-bit lanes, so the
        // words come back in order; the sums are at most 255 << 15.
        const __m256i v = _mm256_packs_epi32(_mm256_srli_epi32(s_lo, 15), _mm256_srli_epi32(s_hi, 15));
        const __m256i b8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(b8));
    }
    return i;
}

}  // namespace reg_blur_rows
#endif
