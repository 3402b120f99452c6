// Built with -mavx2; reached only through simd_level().
#if defined(__x86_64__)
#include <immintrin.h>

#include "ChromaKeyFour.h"

namespace chroma_key {

namespace {

// round_half_up of four non-negative lanes: truncated, plus one from a half up.
__m128i round4(__m256d v) {
    // Adding 0.5 and truncating would turn the largest double below 0.5 into 1, and the
    // processor's default rounding takes 2.5 to 2; comparing the fraction avoids both.
    const __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v));
    const __m256d up = _mm256_cmp_pd(_mm256_sub_pd(v, whole), _mm256_set1_pd(0.5), _CMP_GE_OQ);
    return _mm256_cvttpd_epi32(_mm256_add_pd(whole, _mm256_and_pd(up, _mm256_set1_pd(1.0))));
}

}  // namespace

void key_four_avx2(const KeyParams& k, unsigned char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i byte = _mm_set1_epi32(255);
    const __m256d r = _mm256_cvtepi32_pd(_mm_and_si128(v, byte));
    const __m256d g = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(v, 8), byte));
    const __m256d b = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(v, 16), byte));
    const __m256d a = _mm256_cvtepi32_pd(_mm_srli_epi32(v, 24));
    const __m256d zero = _mm256_setzero_pd();
    const __m256d kr = _mm256_set1_pd(k.kr), kg = _mm256_set1_pd(k.kg), kb = _mm256_set1_pd(k.kb);
    // For premultiplied samples r - kr * a is alpha times the colour difference, so comparing the
    // sum with reject * a * a rules out far pixels without dividing. The bound must not be below
    // three times the squared tolerance, or pixels the exact test below accepts would be lost.
    const __m256d er = _mm256_sub_pd(r, _mm256_mul_pd(kr, a));
    const __m256d eg = _mm256_sub_pd(g, _mm256_mul_pd(kg, a));
    const __m256d eb = _mm256_sub_pd(b, _mm256_mul_pd(kb, a));
    const __m256d sum =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(er, er), _mm256_mul_pd(eg, eg)), _mm256_mul_pd(eb, eb));
    __m256d live = _mm256_andnot_pd(
        _mm256_cmp_pd(a, zero, _CMP_EQ_OQ),
        _mm256_cmp_pd(sum, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(k.reject), a), a), _CMP_LT_OQ));
    if (_mm256_movemask_pd(live) == 0) return;
    // Lanes already out may divide by zero; their results are dropped.
    const __m256d qr = _mm256_div_pd(r, a), qg = _mm256_div_pd(g, a), qb = _mm256_div_pd(b, a);
    const __m256d dr = _mm256_sub_pd(qr, kr), dg = _mm256_sub_pd(qg, kg), db = _mm256_sub_pd(qb, kb);
    const __m256d d = _mm256_sqrt_pd(_mm256_div_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dr, dr), _mm256_mul_pd(dg, dg)), _mm256_mul_pd(db, db)),
        _mm256_set1_pd(3.0)));
    live = _mm256_and_pd(live, _mm256_cmp_pd(d, _mm256_set1_pd(k.tolerance), _CMP_LT_OQ));
    const int keyed = _mm256_movemask_pd(live);
    if (keyed == 0) return;
    const __m256d inner = _mm256_set1_pd(k.inner);
    // Lanes nearer than inner fall outside the band, so f is 0 and they become transparent black.
    // When inner equals tolerance, the division by zero in t affects only such lanes, and the band
    // mask discards it.
    const __m256d band = _mm256_cmp_pd(d, inner, _CMP_GE_OQ);
    const __m256d t = _mm256_div_pd(_mm256_sub_pd(d, inner), _mm256_set1_pd(k.tolerance - k.inner));
    // With inner 0.25, tolerance 0.5 and d 0.375, t is 0.5, so an opaque pixel gets alpha 127.5,
    // stored as 128. A green of 0.8 against a key green of 1 loses 0.5 and is stored as 0.3 *
    // 127.5, rounded to 38.
    const __m256d f = _mm256_and_pd(band, _mm256_mul_pd(_mm256_div_pd(a, _mm256_set1_pd(255.0)), t));
    const __m256d keep = _mm256_sub_pd(_mm256_set1_pd(1.0), t);
    auto spill = [&](__m256d q, __m256d kc) {
        const __m256d off = _mm256_max_pd(_mm256_sub_pd(q, _mm256_mul_pd(kc, keep)), zero);
        return _mm256_blendv_pd(q, off, band);
    };
    // The colours are multiplied by this unrounded alpha, which keeps them premultiplied without
    // adding alpha's rounding error to theirs.
    const __m256d na = _mm256_mul_pd(f, _mm256_set1_pd(255.0));
    const __m128i cr = _mm_and_si128(round4(_mm256_mul_pd(na, spill(qr, kr))), byte);
    const __m128i cg = _mm_and_si128(round4(_mm256_mul_pd(na, spill(qg, kg))), byte);
    const __m128i cb = _mm_and_si128(round4(_mm256_mul_pd(na, spill(qb, kb))), byte);
    const __m128i ca = _mm_and_si128(round4(na), byte);
    const __m128i out =
        _mm_or_si128(_mm_or_si128(cr, _mm_slli_epi32(cg, 8)), _mm_or_si128(_mm_slli_epi32(cb, 16), _mm_slli_epi32(ca, 24)));
    // The keyed lanes over the block as it was, stored whole: a store masked
    // by lane is slow on some processors.
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    // Widens the four-bit lane mask to whole 32-bit pixels: keyed 5 selects pixels 0 and 2.
    const __m128i take = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(keyed), bit), bit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_blendv_epi8(v, out, take));
}

}  // namespace chroma_key
#endif
