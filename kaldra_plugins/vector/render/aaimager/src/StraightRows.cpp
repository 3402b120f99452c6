#include "StraightRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KALDRA_STRAIGHT_AVX2 1
#endif


#if defined(__SSE2__)
namespace {
// Two pixels at a time, by under_lanes.
size_t composite_pairs(unsigned char* p, size_t n, const uint32_t* c, uint32_t a) {
    const __m128i zero = _mm_setzero_si128();
    const straight_rows::UnderColour u(
        _mm_set_epi16(short(a), short(c[2]), short(c[1]), short(c[0]), short(a), short(c[2]), short(c[1]), short(c[0])));
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        unsigned char* q = p + 4 * i;
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
        const __m128i out = straight_rows::under_lanes<true>(d, u);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_packus_epi16(out, out));
    }
    return i;
}
}  // namespace
#endif

#if defined(KALDRA_STRAIGHT_AVX2)
namespace {
__attribute__((target("avx2"))) inline __m256i mul8y(__m256i x, __m256i y) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Four destination pixels (packed bytes) under the colour, by the rules of
// composite_pairs, each rule only where some pixel of the four takes it.
__attribute__((target("avx2"), always_inline)) inline __m128i work_out_quad(__m128i packed_d, __m256i cv, __m256i av,
                                                                           __m256i iav, __m256i cav, __m256i full,
                                                                           __m256i alpha_lanes) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i d = _mm256_cvtepu8_epi16(packed_d);
    const __m256i A = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(d, 0xFF), 0xFF);
    const __m256i is_opaque = _mm256_cmpeq_epi16(A, full);
    const int opaque_bytes = _mm256_movemask_epi8(is_opaque);
    __m256i out = zero;
    if (opaque_bytes != -1) {
        const __m256i num = _mm256_add_epi16(_mm256_mullo_epi16(mul8y(d, A), iav), cav);
        const __m256i na = _mm256_add_epi16(av, mul8y(A, iav));
        const __m256 lo = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(num, zero)),
                                        _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(na, zero)));
        const __m256 hi = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(num, zero)),
                                        _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(na, zero)));
        out = _mm256_packs_epi32(_mm256_cvttps_epi32(lo), _mm256_cvttps_epi32(hi));
        out = _mm256_min_epi16(out, full);
        out = _mm256_blendv_epi8(out, _mm256_min_epi16(na, full), alpha_lanes);
    }
    if (opaque_bytes != 0) {
        const __m256i up = _mm256_cmpgt_epi16(cv, d);
        const __m256i m = mul8y(av, _mm256_sub_epi16(_mm256_max_epi16(cv, d), _mm256_min_epi16(cv, d)));
        __m256i opaque = _mm256_blendv_epi8(_mm256_sub_epi16(d, m), _mm256_add_epi16(d, m), up);
        opaque = _mm256_blendv_epi8(opaque, full, alpha_lanes);
        out = _mm256_blendv_epi8(out, opaque, is_opaque);
    }
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08));
}

// composite_pairs four pixels at a time, where the processor has AVX2; each
// 128-bit half holds two pixels as there.
__attribute__((target("avx2"))) size_t composite_quads(unsigned char* p, size_t n, const uint32_t* c, uint32_t a) {
    const __m256i cv = _mm256_setr_epi16(short(c[0]), short(c[1]), short(c[2]), short(a), short(c[0]), short(c[1]),
                                         short(c[2]), short(a), short(c[0]), short(c[1]), short(c[2]), short(a),
                                         short(c[0]), short(c[1]), short(c[2]), short(a));
    const __m256i av = _mm256_set1_epi16(short(a)), iav = _mm256_set1_epi16(short(255 - a));
    const __m256i cav = _mm256_mullo_epi16(cv, av);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i alpha_lanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    // Four clear pixels (the first layer of most fills) become the colour itself.
    const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i over_clear = _mm_set1_epi32(static_cast<int>(c[0] | c[1] << 8 | c[2] << 16 | a << 24));
    // Two destination pixels worked out lately and what they became, in every
    // lane: four pixels each one of them (a fill over stretches painted evenly
    // before, and the pixels where two such stretches meet) are looked up, not
    // worked out. A clear pixel to begin with.
    __m128i seen0 = _mm_setzero_si128(), made0 = over_clear, seen1 = seen0, made1 = made0;
    // What four destination pixels become, looked up or worked out.
    auto group_of = [&](__m128i packed_d) __attribute__((always_inline, target("avx2"))) {
        const __m128i is0 = _mm_cmpeq_epi32(packed_d, seen0);
        if (_mm_movemask_epi8(_mm_or_si128(is0, _mm_cmpeq_epi32(packed_d, seen1))) == 0xFFFF)
            return _mm_blendv_epi8(made1, made0, is0);
        const __m128i made = _mm_testz_si128(packed_d, alpha_bytes)
                                 ? over_clear
                                 : work_out_quad(packed_d, cv, av, iav, cav, full, alpha_lanes);
        // The group's last pixel most often begins the next stretch.
        seen1 = seen0;
        made1 = made0;
        seen0 = _mm_shuffle_epi32(packed_d, 0xFF);
        made0 = _mm_shuffle_epi32(made, 0xFF);
        return made;
    };
    // The last four pixels as they were, for the one to three the groups
    // leave over: that group's first pixels, done already, become what they
    // became then (each pixel's result is its own), and a stretch's end is
    // still looked up. No pair and lone pixel paths after every span, and no
    // group put together in memory.
    unsigned char* const last4 = p + 4 * (n - 4);
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last4));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + 4 * i);
        _mm_storeu_si128(q, group_of(_mm_loadu_si128(q)));
    }
    if (i < n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last4), group_of(tail));
        i = n;
    }
    return i;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
}  // namespace
#endif

void composite_straight8(unsigned char* samples, int from, int to, const RGBAPixel16& colour) {
    if (to <= from) return;
    const uint32_t a = colour.alpha >> 8;
    const uint32_t c[3] = {uint32_t(colour.red >> 8), uint32_t(colour.green >> 8), uint32_t(colour.blue >> 8)};
    unsigned char* p = samples + 4 * static_cast<size_t>(from);
    const size_t n = static_cast<size_t>(to - from);
    if (a == 0) return;
    if (a == 255) return fill_opaque8(samples, from, to, colour);
    size_t i = 0;
    // A lone pixel (most of the resolved edge pixels) skips the vector set-up.
#if defined(KALDRA_STRAIGHT_AVX2)
    if (kHaveAvx2 && n >= 4) i = composite_quads(p, n, c, a);
#endif
#if defined(__SSE2__)
    if (n - i >= 2) i += composite_pairs(p + 4 * i, n - i, c, a);
#endif
    p += 4 * i;
    for (; i < n; ++i, p += 4) straight_rows::composite_under(p, c, a);
}
