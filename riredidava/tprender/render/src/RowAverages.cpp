#include "RowAverages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "ExactDivision.h"

namespace {
inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The rule for one pixel: A = alpha sum / N, each average colour C = sum / N;
// E = clamp(D + A − (A × D >> 8)), M = max(D, A); channel = clamp(M ×
// ((dst × (256 − A) >> 8) + C) / E), alpha M. The pixel is read and written
// as one word: byte stores read back whole would stall.
inline void average_pixel(std::uint8_t* p, const PixelSums& s, const ExactDivisor& by) {
    const int A = static_cast<int>(by.divide(s.a));
    if (A <= 0) return;
    const int C[3] = {static_cast<int>(by.divide(s.r)), static_cast<int>(by.divide(s.g)),
                      static_cast<int>(by.divide(s.b))};
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    const int D = static_cast<int>(word >> 24);
    const int E = clamp255(D + A - (A * D >> 8));
    const int M = std::max(D, A);
    std::uint32_t out = static_cast<std::uint32_t>(M) << 24;
    for (int k = 0; k < 3; ++k) {
        const int v = M * ((static_cast<int>(word >> (8 * k) & 255) * (256 - A) >> 8) + C[k]);
        // Averages of bytes keep v below 2^17; only wrapped sums go past.
        const int q =
            v >= 0 && v < (1 << 17)
                ? static_cast<int>(divide_by_byte(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(E)))
                : v / E;
        out |= static_cast<std::uint32_t>(clamp255(q)) << (8 * k);
    }
    std::memcpy(p, &out, 4);
}

// The sums of a pixel, widened from the packed fields where packed.
inline const PixelSums& widened(const PixelSums& s) { return s; }
inline PixelSums widened(const PackedSums& s) {
    return {static_cast<std::uint32_t>(s.rgba & 0xffff), static_cast<std::uint32_t>(s.rgba >> 16 & 0xffff),
            static_cast<std::uint32_t>(s.rgba >> 32 & 0xffff), static_cast<std::uint32_t>(s.rgba >> 48), s.w};
}

template <class Sums>
void over_alpha_plain_of(std::uint8_t* line, const Sums* sums, int lo, int hi) {
    // The weight mostly repeats along a row: its divisor is kept.
    ExactDivisor by(1);
    for (int x = lo; x < hi; ++x) {
        const PixelSums& s = widened(sums[x]);
        if (s.w == 0) continue;
        if (s.w != by.divisor()) by = ExactDivisor(s.w);
        average_pixel(line + static_cast<std::ptrdiff_t>(x) * 4, s, by);
    }
}
}  // namespace

namespace row_averages {

void over_alpha_plain(std::uint8_t* line, const PixelSums* sums, int lo, int hi) {
    over_alpha_plain_of(line, sums, lo, hi);
}

#if defined(__SSE2__)
namespace {
template <class Sums>
void over_alpha_four(std::uint8_t* line, const Sums* sums, int lo, int hi);

// The steps of over_alpha_eight; lambdas would not take the target.
#define KALDRA_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
// The truncated averages of eight pixels' sums of one channel.
KALDRA_AVX2 __m256i average_8(__m256i sum, __m256 wf) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), wf));
}
// The red, green, blue and alpha sums of pixels s[0, 8), one vector each, a
// pixel to a lane: loaded whole and transposed, as gathers of them took longer.
KALDRA_AVX2 __m128i pixel_sums(const PixelSums* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
KALDRA_AVX2 __m128i pixel_sums(const PackedSums* s) {
    return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&s->rgba)));
}
template <class Sums>
KALDRA_AVX2 __m256i pixels_sums(const Sums* s, int i) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pixel_sums(s + i)), pixel_sums(s + i + 4), 1);
}
template <class Sums>
KALDRA_AVX2 void sums_8(const Sums* s, __m256i (&c)[4]) {
    // Pixels i and i + 4, named rather than held in an array that the
    // compiler lays out on the stack.
    const __m256i v0 = pixels_sums(s, 0), v1 = pixels_sums(s, 1), v2 = pixels_sums(s, 2), v3 = pixels_sums(s, 3);
    const __m256i rg01 = _mm256_unpacklo_epi32(v0, v1), ba01 = _mm256_unpackhi_epi32(v0, v1);
    const __m256i rg23 = _mm256_unpacklo_epi32(v2, v3), ba23 = _mm256_unpackhi_epi32(v2, v3);
    c[0] = _mm256_unpacklo_epi64(rg01, rg23);
    c[1] = _mm256_unpackhi_epi64(rg01, rg23);
    c[2] = _mm256_unpacklo_epi64(ba01, ba23);
    c[3] = _mm256_unpackhi_epi64(ba01, ba23);
}
// Channel k of eight pixels px under averages avg, not yet clamped.
KALDRA_AVX2 __m256i channel_8(__m256i px, int k, __m256i avg, __m256i f, __m256 Mf, __m256 Ef) {
    const __m256i dst = _mm256_and_si256(_mm256_srli_epi32(px, 8 * k), _mm256_set1_epi32(255));
    // As over_alpha_four: 16-bit products, dst × (256 − A) < 2^16.
    const __m256i t = _mm256_srli_epi32(_mm256_mullo_epi16(dst, f), 8);
    const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(t, avg)), Mf);
    return _mm256_cvttps_epi32(_mm256_div_ps(v, Ef));
}
// Eight pixels of channels r, g, b and a (32-bit lanes, none negative where
// kept) clamped to bytes by the packs' saturation and laid out as pixels:
// each 128-bit half packs its four pixels' channels, channel by channel.
KALDRA_AVX2 __m256i pack_8(__m256i r, __m256i g, __m256i b, __m256i a) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(r, g), _mm256_packus_epi32(b, a));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}
#undef KALDRA_AVX2

// Eight pixels at a time by the steps of over_alpha_four, lane by lane;
// blocks with a weight past 2^16 and the row's last few pixels take those.
template <class Sums>
[[gnu::target("avx2")]] void over_alpha_eight(std::uint8_t* line, const Sums* sums, int lo, int hi) {
    static_assert(sizeof(Sums) % 4 == 0 && offsetof(Sums, w) % 4 == 0, "sums of whole words");
    // Each pixel's weight, a word of the sums in every few.
    constexpr int words = sizeof(Sums) / 4, weight = offsetof(Sums, w) / 4;
    const __m256i at = _mm256_setr_epi32(0, words, 2 * words, 3 * words, 4 * words, 5 * words, 6 * words, 7 * words);
    const __m256i zero = _mm256_setzero_si256(), bytes = _mm256_set1_epi32(255);
    int x = lo;
    for (; x + 8 <= hi; x += 8) {
        const auto* s = reinterpret_cast<const int*>(sums + x);
        const __m256i w = _mm256_i32gather_epi32(s + weight, at, 4);
        const __m256i none = _mm256_cmpeq_epi32(w, zero);
        if (_mm256_movemask_epi8(none) == -1) continue;
        // Weights past 2^16 have bits above the low sixteen: one test of them all.
        const __m256i high = _mm256_srli_epi32(w, 16);
        if (!_mm256_testz_si256(high, high)) {
            over_alpha_four(line, sums, x, x + 8);
            continue;
        }
        const __m256 wf = _mm256_cvtepi32_ps(w);
        __m256i c[4];
        sums_8(sums + x, c);
        const __m256i A = average_8(c[3], wf);
        auto* p = reinterpret_cast<__m256i*>(line + static_cast<std::ptrdiff_t>(x) * 4);
        const __m256i px = _mm256_loadu_si256(p);
        const __m256i D = _mm256_srli_epi32(px, 24);
        // Where kept, A and D are bytes: their product fits 16 bits, and
        // D + A − (A × D >> 8) is at least D, so only its top is clamped.
        const __m256i E = _mm256_min_epi32(
            _mm256_sub_epi32(_mm256_add_epi32(D, A), _mm256_srli_epi32(_mm256_mullo_epi16(A, D), 8)), bytes);
        const __m256i M = _mm256_max_epi32(D, A);
        const __m256i f = _mm256_sub_epi32(_mm256_set1_epi32(256), A);
        const __m256 Mf = _mm256_cvtepi32_ps(M), Ef = _mm256_cvtepi32_ps(E);
        const __m256i out = pack_8(channel_8(px, 0, average_8(c[0], wf), f, Mf, Ef),
                                   channel_8(px, 1, average_8(c[1], wf), f, Mf, Ef),
                                   channel_8(px, 2, average_8(c[2], wf), f, Mf, Ef), M);
        // Pixels without weight or with no average alpha are left.
        const __m256i keep = _mm256_or_si256(none, _mm256_cmpgt_epi32(_mm256_set1_epi32(1), A));
        _mm256_storeu_si256(p, _mm256_blendv_epi8(out, px, keep));
    }
    if (x < hi) over_alpha_four(line, sums, x, hi);
}

// Below 2^16 units of weight the sums are below 2^24 and held exactly in
// floats; each quotient is below 256 and rounded by less than the 1/N that
// separates it from the next integer, so truncation gives the integer
// division, and M × (...) / E is exact as in the ink rule.
template <class Sums>
void over_alpha_four(std::uint8_t* line, const Sums* sums, int lo, int hi) {
    const __m128i zero = _mm_setzero_si128();
    ExactDivisor by(1);
    for (int x = lo; x < hi; ++x) {
        const PixelSums& s = widened(sums[x]);
        if (s.w == 0) continue;
        std::uint8_t* p = line + static_cast<std::ptrdiff_t>(x) * 4;
        if (s.w > 0xffff) {
            if (s.w != by.divisor()) by = ExactDivisor(s.w);
            average_pixel(p, s, by);
            continue;
        }
        static_assert(offsetof(PixelSums, a) == 12, "red, green, blue and alpha sums make one vector");
        const __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&s));
        const __m128i avg = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(static_cast<float>(s.w))));
        const int A = _mm_cvtsi128_si32(_mm_shuffle_epi32(avg, 0xff));
        if (A <= 0) continue;
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        const int D = static_cast<int>(word >> 24);
        const int E = clamp255(D + A - (A * D >> 8));
        const int M = std::max(D, A);
        const __m128i dst =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
        // dst × (256 − A) < 2^16 stays in the low halves of the lanes.
        const __m128i t = _mm_srli_epi32(_mm_mullo_epi16(dst, _mm_set1_epi32(256 - A)), 8);
        const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(t, avg)), _mm_set1_ps(static_cast<float>(M)));
        const __m128i q = _mm_cvttps_epi32(_mm_div_ps(v, _mm_set1_ps(static_cast<float>(E))));
        const auto bytes =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, zero), zero)));
        const std::uint32_t out = (bytes & 0xffffffu) | static_cast<std::uint32_t>(M) << 24;
        std::memcpy(p, &out, 4);
    }
}
}  // namespace

template <class Sums>
void over_alpha_of(std::uint8_t* line, const Sums* sums, int lo, int hi) {
    static const bool eight = __builtin_cpu_supports("avx2");
    if (eight) over_alpha_eight(line, sums, lo, hi);
    else over_alpha_four(line, sums, lo, hi);
}
#else
template <class Sums>
void over_alpha_of(std::uint8_t* line, const Sums* sums, int lo, int hi) {
    over_alpha_plain_of(line, sums, lo, hi);
}
#endif

void over_alpha(std::uint8_t* line, const PixelSums* sums, int lo, int hi) { over_alpha_of(line, sums, lo, hi); }
void over_alpha(std::uint8_t* line, const PackedSums* sums, int lo, int hi) { over_alpha_of(line, sums, lo, hi); }

}  // namespace row_averages
