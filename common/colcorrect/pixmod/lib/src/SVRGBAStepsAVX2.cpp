// Built with AVX2 enabled and only reached when simd_level() says the
// processor has it: nothing here may come from other headers' inline
// functions, or the linker could pick an AVX2 copy for every caller.
#include "SVRGBAStepsAVX2.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// floor(x * 255 / d), at most 255, for x in 0..255 and d in 1..255: the
// single-precision quotient of the exact x * 255 by d is below 2^16, so
// within 2^-9 of the true one, while a true quotient that is no integer lies
// at least 1/255 below the next one; truncating it is exact.
__m256i quotient(__m256i x, __m256i d) {
    const __m256 n = _mm256_cvtepi32_ps(_mm256_mullo_epi16(x, _mm256_set1_epi32(255)));
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(n, _mm256_cvtepi32_ps(d)));
    return _mm256_min_epu32(q, _mm256_set1_epi32(255));
}

// svrgba::product_255 in each lane (x * y fits the low 16 bits of the lane).
__m256i product(__m256i x, __m256i y) {
    const __m256i n = _mm256_mullo_epi16(x, y);
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(1)), _mm256_srli_epi32(n, 8)), 8);
}

__m256i gather(const uint32_t* table, __m256i i) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), i, 4);
}

__m256i pick(__m256i mask, __m256i yes, __m256i no) { return _mm256_blendv_epi8(no, yes, mask); }

// The channel's new straight sample: the new value where it was the
// largest, the new smallest where the smallest, else the new middle one.
__m256i rebuilt(__m256i s, __m256i max, __m256i min, __m256i v2, __m256i min2, __m256i mid2) {
    return pick(_mm256_cmpeq_epi32(s, max), v2, pick(_mm256_cmpeq_epi32(s, min), min2, mid2));
}

// Inlined, so that the two groups of a step interleave: each group is one
// long chain of divisions and gathers.
template <bool kAlpha>
[[gnu::always_inline]] inline __m256i eight(__m256i key, const svrgba_avx2::Lanes& t) {
    const __m256i byte = _mm256_set1_epi32(255), one = _mm256_set1_epi32(1);
    __m256i r = _mm256_and_si256(key, byte), g = _mm256_and_si256(_mm256_srli_epi32(key, 8), byte),
            b = _mm256_and_si256(_mm256_srli_epi32(key, 16), byte);
    __m256i a = byte;
    if constexpr (kAlpha) {
        // Straight samples; an opaque pixel's come back as they are, and
        // alpha 0 makes them 0, as the quotient table has it.
        a = _mm256_srli_epi32(key, 24);
        const __m256i d = _mm256_max_epi32(a, one);
        const __m256i clear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
        r = _mm256_andnot_si256(clear, quotient(r, d));
        g = _mm256_andnot_si256(clear, quotient(g, d));
        b = _mm256_andnot_si256(clear, quotient(b, d));
    }
    const __m256i max = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
    const __m256i min = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
    const __m256i mid = _mm256_sub_epi32(_mm256_add_epi32(r, _mm256_add_epi32(g, b)), _mm256_add_epi32(max, min));
    const __m256i e = gather(t.sv, _mm256_or_si256(_mm256_slli_epi32(max, 8), min));
    const __m256i v2 = _mm256_and_si256(e, byte), min2 = _mm256_and_si256(_mm256_srli_epi32(e, 8), byte);
    const __m256i s2 = _mm256_srli_epi32(e, 16);
    // A grey pixel has max - mid = 0 over max - min = 0, which the table gives as 0.
    const __m256i f = quotient(_mm256_sub_epi32(max, mid), _mm256_max_epi32(_mm256_sub_epi32(max, min), one));
    const __m256i mid2 = product(v2, _mm256_sub_epi32(byte, product(s2, f)));
    r = gather(t.red, rebuilt(r, max, min, v2, min2, mid2));
    g = gather(t.green, rebuilt(g, max, min, v2, min2, mid2));
    b = gather(t.blue, rebuilt(b, max, min, v2, min2, mid2));
    __m256i top = _mm256_setzero_si256();
    if constexpr (kAlpha) {
        const __m256i a2 = gather(t.opacity, a);
        r = product(r, a2);
        g = product(g, a2);
        b = product(b, a2);
        top = _mm256_slli_epi32(a2, 24);
    }
    return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)), _mm256_or_si256(_mm256_slli_epi32(b, 16), top));
}

template <bool kAlpha>
void all(const uint32_t* keys, size_t n, const svrgba_avx2::Lanes& t, uint32_t* results) {
    const auto load = [&](size_t i) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + i)); };
    const auto store = [&](size_t i, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + i), v); };
    size_t i = 0;
    for (; i + 8 < n; i += 16) {
        const __m256i x = eight<kAlpha>(load(i), t), y = eight<kAlpha>(load(i + 8), t);
        store(i, x);
        store(i + 8, y);
    }
    if (i < n) store(i, eight<kAlpha>(load(i), t));
}

}  // namespace

void svrgba_avx2::pixels(const uint32_t* keys, size_t n, const Lanes& t, uint32_t* results) {
    if (t.opacity != nullptr)
        all<true>(keys, n, t, results);
    else
        all<false>(keys, n, t, results);
}

#endif
