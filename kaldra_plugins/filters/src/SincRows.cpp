/*
 * Sums several weighted rows into one, in fixed point where 32768 stands for 1. Each function
 * hands the whole row to its AVX2 loop where the processor has it, otherwise takes blocks of 16
 * samples with SSE2, and leaves the rest to weighted_at. The paths have to agree to the bit, so a
 * change to the rounding in one belongs in all.
 */
#include "SincRows.h"

#include "SimdLevel.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace sinc_rows {

void weighted_sum_u8(const uint8_t* const* rows, const int16_t* w, int taps, uint8_t* out, int n) {
    int i = 0;
#if defined(__x86_64__)
    if (simd_level() >= SimdLevel::AVX2) {
        weighted_sum_u8_avx2(rows, w, taps, out, n);
        return;
    }
    if (simd_level() >= SimdLevel::SSE2) {
        // Starting at half of 32768 rounds to nearest: samples 100 and 101 at weight 16384 each
        // sum to 3293184, plus 16384 is 3309568, and the shift gives 101.
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(16384);
        // Only full blocks, so no load or store passes the row's end: 35 samples make two blocks
        // and leave 3.
        for (; i + 16 <= n; i += 16) {
            __m128i s0 = half, s1 = half, s2 = half, s3 = half;
            for (int k = 0; k < taps; k += 2) {
                const bool pair = k + 1 < taps;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
                const __m128i b =
                    pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i)) : zero;
                // Weight k sits in the low half and k + 1 in the high half, matching the
                // interleaved samples; an odd last tap is paired with zeros.
                const __m128i ww = _mm_set1_epi32(int(uint16_t(w[k])) | (pair ? int(w[k + 1]) << 16 : 0));
                const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
                s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), ww));
                s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), ww));
                s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), ww));
                s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), ww));
            }
            // With weights totalling at most 32768 the shifted sums stay within 255, so neither
            // pack saturates.
            const __m128i p0 = _mm_packs_epi32(_mm_srli_epi32(s0, 15), _mm_srli_epi32(s1, 15));
            const __m128i p1 = _mm_packs_epi32(_mm_srli_epi32(s2, 15), _mm_srli_epi32(s3, 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(p0, p1));
        }
    }
#endif
    for (; i < n; ++i) out[i] = weighted_at(rows, w, taps, i);
}

void weighted_sum_u16(const uint16_t* const* rows, const uint16_t* w, int taps, uint16_t* out, int n) {
    int i = 0;
#if defined(__x86_64__)
    if (simd_level() >= SimdLevel::AVX2) {
        weighted_sum_u16_avx2(rows, w, taps, out, n);
        return;
    }
    if (simd_level() >= SimdLevel::SSE2) {
        const __m128i half = _mm_set1_epi32(16384), bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
        for (; i + 16 <= n; i += 16) {
            __m128i s0 = half, s1 = half, s2 = half, s3 = half;
            for (int k = 0; k < taps; ++k) {
                // The cast keeps the bits: 32768 becomes -32768, but the unsigned high multiply
                // still reads it as 32768.
                const __m128i ww = _mm_set1_epi16(static_cast<short>(w[k]));
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i + 8));
                const __m128i al = _mm_mullo_epi16(a, ww), ah = _mm_mulhi_epu16(a, ww);
                const __m128i bl = _mm_mullo_epi16(b, ww), bh = _mm_mulhi_epu16(b, ww);
                s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(al, ah));
                s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(al, ah));
                s2 = _mm_add_epi32(s2, _mm_unpacklo_epi16(bl, bh));
                s3 = _mm_add_epi32(s3, _mm_unpackhi_epi16(bl, bh));
            }
            // SSE2 packs only signed: results below 65536 move down by 32768
            // to pack, and the top bit flips back.
            auto pack = [&](__m128i x, __m128i y) {
                // For example, 65535 becomes 32767, packs unchanged, and the flipped top bit makes
                // it 65535 again; 0 travels by way of -32768.
                x = _mm_sub_epi32(_mm_srli_epi32(x, 15), bias32);
                y = _mm_sub_epi32(_mm_srli_epi32(y, 15), bias32);
                return _mm_xor_si128(_mm_packs_epi32(x, y), bias16);
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pack(s0, s1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), pack(s2, s3));
        }
    }
#endif
    for (; i < n; ++i) out[i] = weighted_at(rows, w, taps, i);
}

}  // namespace sinc_rows
