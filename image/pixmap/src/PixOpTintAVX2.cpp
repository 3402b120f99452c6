// The AVX2 loop of the tint, built with AVX2 enabled: only reached when
// simd_level() says the processor has it. Nothing here may be shared with
// other files (no inline functions of other headers), or the linker could pick
// an AVX2 copy for every caller.
#include "PixOpTintAVX2.h"

#if defined(__AVX2__)
#include <immintrin.h>

int tint_avx2::opaque_run(uint8_t* row, int x, int width, const uint32_t tint[3], uint32_t A, uint32_t K,
                          bool alpha_first) {
    // Byte offsets of red, green, blue and alpha within a pixel's word.
    const int rs = alpha_first ? 24 : 0, gs = alpha_first ? 16 : 8, bs = alpha_first ? 8 : 16;
    const __m256i alpha_bits = _mm256_set1_epi32(int(alpha_first ? 0x000000FFu : 0xFF000000u));
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i k = _mm256_set1_epi32(int(K));
    const __m128i rsh = _mm_cvtsi32_si128(rs), gsh = _mm_cvtsi32_si128(gs), bsh = _mm_cvtsi32_si128(bs);
    const __m256i a = _mm256_set1_epi32(int(A));
    // A tint term at or past Q x A saturates; capping the quotient there keeps
    // its product with A inside 32 bits.
    const __m256i q_cap = _mm256_set1_epi32(int(A == 0 ? 0 : ((1u << 24) + A - 1) / A));
    const __m256i cap = _mm256_set1_epi32(1 << 24);
    __m256i hi[3], lo[3];
    for (int c = 0; c < 3; ++c) {
        hi[c] = _mm256_set1_epi32(int(tint[c] >> 16));
        lo[c] = _mm256_set1_epi32(int(tint[c] & 0xFFFFu));
    }
    for (; x + 8 <= width; x += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(row + size_t(x) * 4);
        const __m256i w = _mm256_loadu_si256(at);
        const __m256i alpha = _mm256_and_si256(w, alpha_bits);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alpha_bits)) != -1) break;
        const __m256i r = _mm256_and_si256(_mm256_srl_epi32(w, rsh), byte);
        const __m256i g = _mm256_and_si256(_mm256_srl_epi32(w, gsh), byte);
        const __m256i b = _mm256_and_si256(_mm256_srl_epi32(w, bsh), byte);
        // (5r + 9g + 2b) >> 4
        const __m256i grey = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(r, 2), r),
                                              _mm256_add_epi32(_mm256_slli_epi32(g, 3), g)),
                             _mm256_slli_epi32(b, 1)),
            4);
        // min((v x K + term) >> 16, 255); the sums stay below 2^25.
        // The term min(A x ((grey x t) >> 16), 2^24), with grey x t split at
        // bit 16 of t so that each product fits 32 bits.
        auto mix = [&](__m256i v, int c) {
            const __m256i q = _mm256_add_epi32(_mm256_mullo_epi32(grey, hi[c]),
                                               _mm256_srli_epi32(_mm256_mullo_epi32(grey, lo[c]), 16));
            const __m256i term = _mm256_min_epu32(_mm256_mullo_epi32(_mm256_min_epu32(q, q_cap), a), cap);
            return _mm256_min_epu32(_mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(v, k), term), 16), byte);
        };
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(alpha, _mm256_sll_epi32(mix(r, 0), rsh)),
            _mm256_or_si256(_mm256_sll_epi32(mix(g, 1), gsh), _mm256_sll_epi32(mix(b, 2), bsh)));
        _mm256_storeu_si256(at, out);
    }
    return x;
}

#else

// Never reached without AVX2: simd_level() reports none.
int tint_avx2::opaque_run(uint8_t*, int x, int, const uint32_t[3], uint32_t, uint32_t, bool) { return x; }

#endif
