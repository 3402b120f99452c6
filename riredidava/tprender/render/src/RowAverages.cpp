#include "RowAverages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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
}  // namespace

namespace row_averages {

void over_alpha_plain(std::uint8_t* line, const PixelSums* sums, int lo, int hi) {
    // The weight mostly repeats along a row: its divisor is kept.
    ExactDivisor by(1);
    for (int x = lo; x < hi; ++x) {
        const PixelSums& s = sums[x];
        if (s.w == 0) continue;
        if (s.w != by.divisor()) by = ExactDivisor(s.w);
        average_pixel(line + static_cast<std::ptrdiff_t>(x) * 4, s, by);
    }
}

#if defined(__SSE2__)
// Below 2^16 units of weight the sums are below 2^24 and held exactly in
// floats; each quotient is below 256 and rounded by less than the 1/N that
// separates it from the next integer, so truncation gives the integer
// division, and M × (...) / E is exact as in the ink rule.
void over_alpha(std::uint8_t* line, const PixelSums* sums, int lo, int hi) {
    const __m128i zero = _mm_setzero_si128();
    ExactDivisor by(1);
    for (int x = lo; x < hi; ++x) {
        const PixelSums& s = sums[x];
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
#else
void over_alpha(std::uint8_t* line, const PixelSums* sums, int lo, int hi) { over_alpha_plain(line, sums, lo, hi); }
#endif

}  // namespace row_averages
