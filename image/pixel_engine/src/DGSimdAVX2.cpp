// The AVX2 loops of the pixel engine, built with AVX2 enabled: only reached
// when simd_level() says the processor has it. Nothing here may be shared with
// other files (no inline functions of other headers), or the linker could pick
// an AVX2 copy for every caller.
#include "DGSimdLoops.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// Eight pixels at a time where the processor has AVX2; the same arithmetic as
// the SSE2 form. Swap: the source's red and blue trade places first. Rows: the
// pixel rows' rule, which keeps the source over a clear destination and
// saturates the sum (d - round(d a / 255) is round(d (255 - a) / 255), there
// being no ties). Returns the pixels done.
template <bool Swap, bool Rows = false>
int over_row_avx2(uint8_t* d, const uint8_t* s, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(128), low = _mm256_set1_epi16(0xFF);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4,
                                          7, 10, 9, 8, 11, 14, 13, 12, 15);
    for (; i + 8 <= n; i += 8) {
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i sa = _mm256_and_si256(sv, alpha);
        const __m256i transparent = _mm256_cmpeq_epi32(sa, zero);
        const int t_mask = _mm256_movemask_epi8(transparent);
        if (t_mask == -1) continue;
        if constexpr (Swap) sv = _mm256_shuffle_epi8(sv, swap);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alpha)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
        const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
        const __m256i alo = _mm256_shuffle_epi8(slo, spread), ahi = _mm256_shuffle_epi8(shi, spread);
        const __m256i tlo = _mm256_add_epi16(_mm256_mullo_epi16(dlo, alo), round);
        const __m256i thi = _mm256_add_epi16(_mm256_mullo_epi16(dhi, ahi), round);
        const __m256i mlo = _mm256_srli_epi16(_mm256_add_epi16(tlo, _mm256_srli_epi16(tlo, 8)), 8);
        const __m256i mhi = _mm256_srli_epi16(_mm256_add_epi16(thi, _mm256_srli_epi16(thi, 8)), 8);
        __m256i r;
        if constexpr (Rows) {
            r = _mm256_adds_epu8(sv, _mm256_packus_epi16(_mm256_sub_epi16(dlo, mlo), _mm256_sub_epi16(dhi, mhi)));
            r = _mm256_blendv_epi8(r, sv, _mm256_cmpeq_epi32(_mm256_and_si256(dv, alpha), zero));
        } else {
            const __m256i rlo = _mm256_and_si256(_mm256_add_epi16(slo, _mm256_sub_epi16(dlo, mlo)), low);
            const __m256i rhi = _mm256_and_si256(_mm256_add_epi16(shi, _mm256_sub_epi16(dhi, mhi)), low);
            r = _mm256_packus_epi16(rlo, rhi);
        }
        if (t_mask) r = _mm256_blendv_epi8(r, dv, transparent);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), r);
    }
    return i;
}

}  // namespace

namespace dg_simd {

int over_row_rgba8_avx2(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue) {
    return swap_red_blue ? over_row_avx2<true>(d, s, n) : over_row_avx2<false>(d, s, n);
}

int over_row_rgba8_rows_avx2(uint8_t* d, const uint8_t* s, int n) { return over_row_avx2<false, true>(d, s, n); }

}  // namespace dg_simd
#endif
