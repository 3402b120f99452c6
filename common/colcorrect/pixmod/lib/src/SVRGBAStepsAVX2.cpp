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

// The table's entries at the lanes' indices. Loaded one by one: on the
// processors measured the gather instruction was slower.
template <class E>
[[gnu::always_inline]] inline __m256i gather(const E* table, __m256i i) {
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), i);
    __m128i lo = _mm_cvtsi32_si128(int(table[at[0]])), hi = _mm_cvtsi32_si128(int(table[at[4]]));
    lo = _mm_insert_epi32(lo, int(table[at[1]]), 1);
    hi = _mm_insert_epi32(hi, int(table[at[5]]), 1);
    lo = _mm_insert_epi32(lo, int(table[at[2]]), 2);
    hi = _mm_insert_epi32(hi, int(table[at[6]]), 2);
    lo = _mm_insert_epi32(lo, int(table[at[3]]), 3);
    hi = _mm_insert_epi32(hi, int(table[at[7]]), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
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
    // Straight samples: an opaque pixel's are its own, and alpha 0 makes
    // them 0, as the quotient table has it.
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    const bool opaque = !kAlpha || _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(key, top), top)) == -1;
    const __m256i a = _mm256_srli_epi32(key, 24);
    if (!opaque) {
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
    r = rebuilt(r, max, min, v2, min2, mid2);
    g = rebuilt(g, max, min, v2, min2, mid2);
    b = rebuilt(b, max, min, v2, min2, mid2);
    __m256i alpha = _mm256_setzero_si256();
    if (!kAlpha) {
        r = gather(t.red, r);
        g = gather(t.green, g);
        b = gather(t.blue, b);
    } else if (opaque) {
        r = gather(t.opaque[0], r);
        g = gather(t.opaque[1], g);
        b = gather(t.opaque[2], b);
        alpha = _mm256_set1_epi32(int(uint32_t(t.opacity[255]) << 24));
    } else {
        const __m256i a2 = gather(t.opacity, a);
        r = product(gather(t.red, r), a2);
        g = product(gather(t.green, g), a2);
        b = product(gather(t.blue, b), a2);
        alpha = _mm256_slli_epi32(a2, 24);
    }
    return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)), _mm256_or_si256(_mm256_slli_epi32(b, 16), alpha));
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
