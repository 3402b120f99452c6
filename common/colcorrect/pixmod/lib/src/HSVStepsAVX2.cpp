// Built with AVX2 enabled and only reached when simd_level() says the
// processor has it: nothing here may come from other headers' inline
// functions, or the linker could pick an AVX2 copy for every caller.
#include "HSVStepsAVX2.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// In each lane, the rounding of pixmod_frame::rounded_sample(c * 255, 255).
__m256i rounded(__m256 c) {
    const __m256 x = _mm256_mul_ps(c, _mm256_set1_ps(255.0f));
    const __m256i n = _mm256_cvttps_epi32(x);
    const __m256 half_up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(n)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    __m256i v = _mm256_sub_epi32(n, _mm256_castps_si256(half_up));
    // Not above zero (NaN too) gives 0, not below 255 gives 255.
    v = _mm256_and_si256(v, _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GT_OQ)));
    const __m256i top = _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_set1_ps(255.0f), _CMP_NLT_UQ));
    return _mm256_blendv_epi8(v, _mm256_set1_epi32(255), top);
}

__m256 pick(__m256 mask, __m256 yes, __m256 no) { return _mm256_blendv_ps(no, yes, mask); }

// The packed results for the packed pixels of key; false when a hue lands
// outside the six sectors.
bool steps(__m256i key, const float* saturation, const float* value, __m256i* result) {
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i ri = _mm256_and_si256(key, byte), gi = _mm256_and_si256(_mm256_srli_epi32(key, 8), byte),
                  bi = _mm256_and_si256(_mm256_srli_epi32(key, 16), byte);
    const __m256i hi = _mm256_max_epi32(ri, _mm256_max_epi32(gi, bi)), lo = _mm256_min_epi32(ri, _mm256_min_epi32(gi, bi));
    const __m256 s = _mm256_i32gather_ps(saturation, _mm256_add_epi32(_mm256_slli_epi32(hi, 8), lo), 4);
    const __m256 v = _mm256_i32gather_ps(value, hi, 4);

    const __m256 inv = _mm256_set1_ps(static_cast<float>(1.0 / 255));
    const __m256 r = _mm256_mul_ps(_mm256_cvtepi32_ps(ri), inv), g = _mm256_mul_ps(_mm256_cvtepi32_ps(gi), inv),
                 b = _mm256_mul_ps(_mm256_cvtepi32_ps(bi), inv);
    const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b)), mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
    const __m256 delta = _mm256_sub_ps(mx, mn);
    // Grey (black included) has hue 0; its lanes divide by one instead of zero.
    const __m256 grey = _mm256_cmp_ps(delta, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 divisor = pick(grey, _mm256_set1_ps(1.0f), delta);
    // The hue's sector start k and the sample x of (k +- (max - x) / delta) / 6.
    const __m256 r_max = _mm256_cmp_ps(r, mx, _CMP_EQ_OQ);
    const __m256 g_max = _mm256_andnot_ps(r_max, _mm256_cmp_ps(g, mx, _CMP_EQ_OQ));
    const auto is_min = [&](__m256 c) { return _mm256_cmp_ps(c, mn, _CMP_EQ_OQ); };
    const __m256 low = pick(r_max, is_min(g), pick(g_max, is_min(b), is_min(r)));
    const __m256 x = pick(r_max, pick(low, b, g), pick(g_max, pick(low, r, b), pick(low, g, r)));
    const __m256 one = _mm256_set1_ps(1.0f), three = _mm256_set1_ps(3.0f), five = _mm256_set1_ps(5.0f);
    const __m256 k = pick(r_max, pick(low, five, one), pick(g_max, pick(low, one, three), pick(low, three, five)));
    const __m256 term = _mm256_div_ps(_mm256_sub_ps(mx, x), divisor);
    // k - term is k + (-term) exactly.
    const __m256 sign = _mm256_andnot_ps(low, _mm256_set1_ps(-0.0f));
    __m256 h = _mm256_div_ps(_mm256_add_ps(k, _mm256_xor_ps(term, sign)), _mm256_set1_ps(6.0f));
    h = _mm256_andnot_ps(grey, h);
    h = _mm256_andnot_ps(_mm256_cmp_ps(h, one, _CMP_EQ_OQ), h);

    const __m256 h6 = _mm256_mul_ps(_mm256_set1_ps(6.0f), h);
    const __m256i i = _mm256_cvttps_epi32(h6);
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i), _mm256_cmpgt_epi32(i, _mm256_set1_epi32(5)));
    if (!_mm256_testz_si256(outside, outside)) return false;
    const __m256 f = _mm256_sub_ps(h6, _mm256_cvtepi32_ps(i));
    const __m256 p = _mm256_mul_ps(v, _mm256_sub_ps(one, s));
    const __m256 fvs = _mm256_mul_ps(_mm256_mul_ps(f, v), s);
    const __m256 q = _mm256_sub_ps(v, fvs), t = _mm256_add_ps(p, fvs);
    // Sectors 0..5 give (v,t,p) (q,v,p) (p,v,t) (p,q,v) (t,p,v) (v,p,q): each
    // sample is v, p, or m (t in even sectors, q in odd ones).
    const auto in = [&](int a, int c) {
        return _mm256_castsi256_ps(
            _mm256_or_si256(_mm256_cmpeq_epi32(i, _mm256_set1_epi32(a)), _mm256_cmpeq_epi32(i, _mm256_set1_epi32(c))));
    };
    const __m256 m = pick(_mm256_castsi256_ps(_mm256_slli_epi32(i, 31)), q, t);
    const __m256 ro = pick(in(0, 5), v, pick(in(1, 4), m, p));
    const __m256 go = pick(in(1, 2), v, pick(in(0, 3), m, p));
    const __m256 bo = pick(in(3, 4), v, pick(in(2, 5), m, p));
    *result = _mm256_or_si256(rounded(ro),
                              _mm256_or_si256(_mm256_slli_epi32(rounded(go), 8), _mm256_slli_epi32(rounded(bo), 16)));
    return true;
}

}  // namespace

bool hsv_steps_avx2::eight(const uint32_t keys[8], const float* saturation, const float* value, uint32_t result[8]) {
    __m256i packed;
    if (!steps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys)), saturation, value, &packed)) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(result), packed);
    return true;
}

bool hsv_steps_avx2::eight_in_row(const uint8_t* in, const float* saturation, const float* value, uint8_t* out) {
    // Bytes 0..15 and 8..23: the 24 bytes of the eight pixels and no more.
    const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    const __m128i first = _mm_shuffle_epi8(front, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const __m128i last = _mm_shuffle_epi8(back, _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1));
    __m256i packed;
    if (!steps(_mm256_set_m128i(last, first), saturation, value, &packed)) return false;
    const __m128i three = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i lo = _mm_shuffle_epi8(_mm256_castsi256_si128(packed), three);
    const __m128i hi = _mm_shuffle_epi8(_mm256_extracti128_si256(packed, 1), three);
    // The first store's last four bytes are the second's first four.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), hi);
    const int tail = _mm_extract_epi32(hi, 2);
    __builtin_memcpy(out + 20, &tail, 4);
    return true;
}

#endif
