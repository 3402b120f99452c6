// Built with -mavx2; reached only through simd_level().
#if defined(__x86_64__)
#include <immintrin.h>

#include "SincRows.h"

namespace sinc_rows {

// Does the arithmetic of the SSE2 loop and weighted_at on 32 samples at a time, so the result
// doesn't depend on the processor. Rows need no alignment, as the loads and stores are unaligned
// ones.
void weighted_sum_u8_avx2(const uint8_t* const* rows, const int16_t* w, int taps, uint8_t* out, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(16384);
    // The unpacks and packs both work within 128-bit lanes, so the samples
    // come out in their order.
    for (; i + 32 <= n; i += 32) {
        __m256i s0 = half, s1 = half, s2 = half, s3 = half;
        for (int k = 0; k < taps; k += 2) {
            const bool pair = k + 1 < taps;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
            const __m256i b = pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i)) : zero;
            // One 32-bit element holds both weights, so the multiply-add yields a[i] * w[k] + b[i]
            // * w[k + 1] in one step; without a partner the high half is 0.
            const __m256i ww = _mm256_set1_epi32(int(uint16_t(w[k])) | (pair ? int(w[k + 1]) << 16 : 0));
            const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), ww));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), ww));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), ww));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), ww));
        }
        // s0 holds samples 0-3 and 16-19, s1 holds 4-7 and 20-23, so p0 gets 0-7 and 16-23; p1 has
        // the others, and the last pack restores 0-31.
        const __m256i p0 = _mm256_packs_epi32(_mm256_srli_epi32(s0, 15), _mm256_srli_epi32(s1, 15));
        const __m256i p1 = _mm256_packs_epi32(_mm256_srli_epi32(s2, 15), _mm256_srli_epi32(s3, 15));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(p0, p1));
    }
    // Takes what is left of the blocks: of 70 samples, the last 6.
    for (; i < n; ++i) out[i] = weighted_at(rows, w, taps, i);
}

void weighted_sum_u16_avx2(const uint16_t* const* rows, const uint16_t* w, int taps, uint16_t* out, int n) {
    int i = 0;
    const __m256i half = _mm256_set1_epi32(16384);
    // As above, the lane-wise unpacks and pack keep the samples in order.
    for (; i + 32 <= n; i += 32) {
        __m256i s0 = half, s1 = half, s2 = half, s3 = half;
        for (int k = 0; k < taps; ++k) {
            // A weight of 32768 turns negative as a short, but only its bits matter to the
            // multiplies below.
            const __m256i ww = _mm256_set1_epi16(static_cast<short>(w[k]));
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i + 16));
            // The two halves rebuild the full product: 65535 * 32768 is 0x7FFF8000, low 0x8000 and
            // high 0x7FFF. Even with the rounding added, such a sum stays below 2^31.
            const __m256i al = _mm256_mullo_epi16(a, ww), ah = _mm256_mulhi_epu16(a, ww);
            const __m256i bl = _mm256_mullo_epi16(b, ww), bh = _mm256_mulhi_epu16(b, ww);
            s0 = _mm256_add_epi32(s0, _mm256_unpacklo_epi16(al, ah));
            s1 = _mm256_add_epi32(s1, _mm256_unpackhi_epi16(al, ah));
            s2 = _mm256_add_epi32(s2, _mm256_unpacklo_epi16(bl, bh));
            s3 = _mm256_add_epi32(s3, _mm256_unpackhi_epi16(bl, bh));
        }
        // AVX2 can pack to unsigned 16 bits directly, so the SSE2 loop's shift by 32768 isn't
        // needed here.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi32(_mm256_srli_epi32(s0, 15), _mm256_srli_epi32(s1, 15)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                            _mm256_packus_epi32(_mm256_srli_epi32(s2, 15), _mm256_srli_epi32(s3, 15)));
    }
    for (; i < n; ++i) out[i] = weighted_at(rows, w, taps, i);
}

}  // namespace sinc_rows
#endif
