// Built with AVX2 enabled and only reached when simd_level() says the
// processor has it: nothing here may come from other headers' inline
// functions, or the linker could pick an AVX2 copy for every caller.
#include "HSVStepsAVX2.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// In each lane, pixmod_frame::rounded_sample(c * 255, 255): max and min keep
// x within 0..255 (NaN to 0, as max returns its second operand), where the
// fraction x - trunc(x) is exact.
__m256i rounded(__m256 c) {
    __m256 x = _mm256_mul_ps(c, _mm256_set1_ps(255.0f));
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    const __m256i n = _mm256_cvttps_epi32(x);
    const __m256 half_up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(n)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    return _mm256_sub_epi32(n, _mm256_castps_si256(half_up));
}

__m256 pick(__m256 mask, __m256 yes, __m256 no) { return _mm256_blendv_ps(no, yes, mask); }
__m256 pick(__m256i mask, __m256 yes, __m256 no) { return pick(_mm256_castsi256_ps(mask), yes, no); }

struct Samples {
    __m256i r, g, b;
};

// The three results of each lane's pixel (samples in 0..255), or false when a
// hue lands outside the six sectors. value null: the value is the largest
// sample unchanged, which rounds back to that sample. Inlined: the lanes then
// stay in registers.
//
// The hue is worked out from the integer samples: the largest, smallest and
// middle ones give the same floats as max, min and the sample picked by the
// pixel's case, and the cases are told apart exactly by integer compares.
[[gnu::always_inline]] inline bool steps(const Samples& in, const float* saturation, const float* value, Samples* out) {
    const __m256i hi = _mm256_max_epi32(in.r, _mm256_max_epi32(in.g, in.b));
    const __m256i lo = _mm256_min_epi32(in.r, _mm256_min_epi32(in.g, in.b));
    const __m256 s = _mm256_i32gather_ps(saturation, _mm256_or_si256(_mm256_slli_epi32(hi, 8), lo), 4);
    const __m256i mid =
        _mm256_sub_epi32(_mm256_add_epi32(in.r, _mm256_add_epi32(in.g, in.b)), _mm256_add_epi32(hi, lo));

    const __m256 inv = _mm256_set1_ps(static_cast<float>(1.0 / 255));
    const __m256 mx = _mm256_mul_ps(_mm256_cvtepi32_ps(hi), inv), mn = _mm256_mul_ps(_mm256_cvtepi32_ps(lo), inv);
    const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(mid), inv);
    const __m256 v = value == nullptr ? mx : _mm256_i32gather_ps(value, hi, 4);
    const __m256 delta = _mm256_sub_ps(mx, mn);
    // Grey (black included) has hue 0; its lanes divide by one instead of zero.
    const __m256i grey = _mm256_cmpeq_epi32(hi, lo);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 divisor = pick(grey, one, delta);
    // The hue's sector start k and the sign of (k +- (max - x) / delta) / 6.
    const __m256i r_max = _mm256_cmpeq_epi32(in.r, hi);
    const __m256i g_max = _mm256_andnot_si256(r_max, _mm256_cmpeq_epi32(in.g, hi));
    const __m256i low = _mm256_castps_si256(
        pick(r_max, _mm256_castsi256_ps(_mm256_cmpeq_epi32(in.g, lo)),
             pick(g_max, _mm256_castsi256_ps(_mm256_cmpeq_epi32(in.b, lo)),
                  _mm256_castsi256_ps(_mm256_cmpeq_epi32(in.r, lo)))));
    const __m256 three = _mm256_set1_ps(3.0f), five = _mm256_set1_ps(5.0f);
    const __m256 k = pick(r_max, pick(low, five, one), pick(g_max, pick(low, one, three), pick(low, three, five)));
    const __m256 term = _mm256_div_ps(_mm256_sub_ps(mx, x), divisor);
    // k - term is k + (-term) exactly.
    const __m256 sign = _mm256_andnot_ps(_mm256_castsi256_ps(low), _mm256_set1_ps(-0.0f));
    __m256 h = _mm256_div_ps(_mm256_add_ps(k, _mm256_xor_ps(term, sign)), _mm256_set1_ps(6.0f));
    h = _mm256_andnot_ps(_mm256_castsi256_ps(grey), h);
    h = _mm256_andnot_ps(_mm256_cmp_ps(h, one, _CMP_EQ_OQ), h);

    const __m256 h6 = _mm256_mul_ps(_mm256_set1_ps(6.0f), h);
    const __m256i i = _mm256_cvttps_epi32(h6);
    // Unsigned, a negative sector is above 5 too.
    const __m256i five_i = _mm256_set1_epi32(5);
    if (!_mm256_testc_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(i, five_i), five_i), _mm256_set1_epi32(-1)))
        return false;
    const __m256 f = _mm256_sub_ps(h6, _mm256_cvtepi32_ps(i));
    const __m256 p = _mm256_mul_ps(v, _mm256_sub_ps(one, s));
    const __m256 fvs = _mm256_mul_ps(_mm256_mul_ps(f, v), s);
    const __m256 q = _mm256_sub_ps(v, fvs), t = _mm256_add_ps(p, fvs);
    // Sectors 0..5 give (v,t,p) (q,v,p) (p,v,t) (p,q,v) (t,p,v) (v,p,q): each
    // sample is v, p, or m (t in even sectors, q in odd ones). The sector's
    // code has a bit for each sample that is v (bits 0, 2, 4 for red, green,
    // blue) and each that is m (1, 3, 5); shifting bit k to the sign makes
    // its mask, the sign being all a blend looks at.
    const __m256i code = _mm256_permutevar8x32_epi32(_mm256_setr_epi32(0x09, 0x06, 0x24, 0x18, 0x12, 0x21, 0, 0), i);
    const auto bit = [&](int k) { return _mm256_slli_epi32(code, 31 - k); };
    // Rounding each of v, m and p once and picking after gives the same; an
    // unchanged value rounds back to the largest sample.
    const __m256 vi = value == nullptr ? _mm256_castsi256_ps(hi) : _mm256_castsi256_ps(rounded(v));
    const __m256 mi = _mm256_castsi256_ps(rounded(pick(_mm256_slli_epi32(i, 31), q, t)));
    const __m256 pi = _mm256_castsi256_ps(rounded(p));
    out->r = _mm256_castps_si256(pick(bit(0), vi, pick(bit(1), mi, pi)));
    out->g = _mm256_castps_si256(pick(bit(2), vi, pick(bit(3), mi, pi)));
    out->b = _mm256_castps_si256(pick(bit(4), vi, pick(bit(5), mi, pi)));
    return true;
}

Samples from_keys(__m256i key) {
    const __m256i byte = _mm256_set1_epi32(255);
    return {_mm256_and_si256(key, byte), _mm256_and_si256(_mm256_srli_epi32(key, 8), byte),
            _mm256_and_si256(_mm256_srli_epi32(key, 16), byte)};
}

__m256i packed(const Samples& c) {
    return _mm256_or_si256(c.r, _mm256_or_si256(_mm256_slli_epi32(c.g, 8), _mm256_slli_epi32(c.b, 16)));
}

// The eight pixels (24 bytes) at p, each sample in a lane of its own.
Samples from_row(const uint8_t* p) {
    // Bytes 0..15 and 8..23: the 24 bytes and no more; pixels 0..3 come from
    // the low half, 4..7 from the high half (bytes 12..23 at 4..15 of it).
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    const auto sample = [&](int c) {
        const char z = -1;
        return _mm256_shuffle_epi8(
            both, _mm256_setr_epi8(char(c), z, z, z, char(3 + c), z, z, z, char(6 + c), z, z, z, char(9 + c), z, z, z,
                                   char(4 + c), z, z, z, char(7 + c), z, z, z, char(10 + c), z, z, z, char(13 + c), z,
                                   z, z));
    };
    return {sample(0), sample(1), sample(2)};
}

// The eight pixels' results into the 24 bytes at p.
void to_row(const Samples& c, uint8_t* p) {
    // Words r0..r3 g0..g3 | r4..r7 g4..g7, then bytes r g b b in each half.
    const __m256i rg = _mm256_packus_epi32(c.r, c.g), bb = _mm256_packus_epi32(c.b, c.b);
    const __m256i bytes = _mm256_packus_epi16(rg, bb);
    const __m256i rgb = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1, 5, 9, 2, 6, 10, 3,
                                7, 11, -1, -1, -1, -1));
    const __m128i lo = _mm256_castsi256_si128(rgb), hi = _mm256_extracti128_si256(rgb, 1);
    // The first store's last four bytes are the second's first four.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), hi);
    const int tail = _mm_extract_epi32(hi, 2);
    __builtin_memcpy(p + 20, &tail, 4);
}

}  // namespace

bool hsv_steps_avx2::eight(const uint32_t keys[8], const float* saturation, const float* value, uint32_t result[8]) {
    Samples out;
    if (!steps(from_keys(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys))), saturation, value, &out))
        return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(result), packed(out));
    return true;
}

namespace {

// value null or not is decided once for the row, not in every group.
template <bool kValueTable>
size_t row_of(const uint8_t* in, size_t n, const float* saturation, const float* value, uint8_t* out) {
    if constexpr (!kValueTable) value = nullptr;
    size_t x = 0;
    // Two groups a step, so that one's divisions overlap the other's work.
    for (; x + 16 <= n; x += 16) {
        Samples a, b;
        const bool ok_a = steps(from_row(in + 3 * x), saturation, value, &a);
        const bool ok_b = steps(from_row(in + 3 * x + 24), saturation, value, &b);
        if (!ok_a) return x;
        to_row(a, out + 3 * x);
        if (!ok_b) return x + 8;
        to_row(b, out + 3 * x + 24);
    }
    for (; x + 8 <= n; x += 8) {
        Samples a;
        if (!steps(from_row(in + 3 * x), saturation, value, &a)) return x;
        to_row(a, out + 3 * x);
    }
    return x;
}

}  // namespace

size_t hsv_steps_avx2::row(const uint8_t* in, size_t n, const float* saturation, const float* value, uint8_t* out) {
    return value != nullptr ? row_of<true>(in, n, saturation, value, out)
                            : row_of<false>(in, n, saturation, value, out);
}

#endif
