// The AVX2 loops of the typed pixel rows, built with AVX2 enabled: only
// reached when simd_level() says the processor has it. Nothing here may be
// shared with other files (no inline functions of other headers), or the
// linker could pick an AVX2 copy for every caller.
#include <cstddef>
#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>

namespace pixel_rows {

uint32_t premultiply_rgba8_avx2(uint8_t* p, uint32_t n);
uint32_t premultiply_rgba16_avx2(uint16_t* p, uint32_t n);

// The SSE2 loops' arithmetic, eight 8-bit or four 16-bit pixels a step.
uint32_t premultiply_rgba8_avx2(uint8_t* p, uint32_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i keep_alpha = _mm256_set1_epi64x(static_cast<long long>(0x00FF000000000000ull));
    const __m256i r128 = _mm256_set1_epi16(128), m257 = _mm256_set1_epi16(257);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(p + 4 * size_t(i));
        const __m256i v = _mm256_loadu_si256(at);
        // Opaque and all-zero pixels keep their bytes: a block of them mixed is only read.
        const __m256i kept = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha),
                                             _mm256_cmpeq_epi32(v, zero));
        if (_mm256_movemask_epi8(kept) == -1) continue;
        const __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
        const __m256i alo =
            _mm256_or_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF), keep_alpha);
        const __m256i ahi =
            _mm256_or_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF), keep_alpha);
        const __m256i tlo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(lo, alo), r128), m257);
        const __m256i thi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(hi, ahi), r128), m257);
        _mm256_storeu_si256(at, _mm256_packus_epi16(tlo, thi));
    }
    return i;
}

uint32_t premultiply_rgba16_avx2(uint16_t* p, uint32_t n) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi32(-1);
    const __m256i alpha = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256i* at = reinterpret_cast<__m256i*>(p + 4 * size_t(i));
        const __m256i v = _mm256_loadu_si256(at);
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
        const __m256i kept = _mm256_or_si256(_mm256_cmpeq_epi16(a, ones), _mm256_cmpeq_epi64(v, zero));
        if (_mm256_movemask_epi8(kept) == -1) continue;
        const __m256i m = _mm256_or_si256(a, alpha);
        const __m256i h = _mm256_mulhi_epu16(v, m), l = _mm256_mullo_epi16(v, m);
        const __m256i carry = _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_xor_si256(h, ones), l), zero);
        _mm256_storeu_si256(at, _mm256_sub_epi16(h, carry));
    }
    return i;
}

}  // namespace pixel_rows
#endif
