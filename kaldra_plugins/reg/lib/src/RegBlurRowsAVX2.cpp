// Built with -mavx2; reached only through simd_level(). Nothing from other
// headers' inline functions, so no AVX2 copy of them reaches other callers.
#if defined(__x86_64__)
#include <immintrin.h>

#include "RegBlurRows.h"

namespace reg_blur_rows {

namespace {

struct Folded {
    const std::uint8_t* centre;
    const std::uint8_t* const* lo;
    const std::uint8_t* const* hi;
    const std::int32_t* words;
    int pairs;
    const std::uint8_t* const* same;
    int same_count;
    std::uint8_t* out;
    std::size_t n;
};

__m256i at(const std::uint8_t* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

// Sums of 16 samples as two vectors of 32-bit lanes.
struct Sums {
    __m256i lo, hi;
};

void add(Sums& s, __m256i a, __m256i b, __m256i ww) {
    s.lo = _mm256_add_epi32(s.lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), ww));
    s.hi = _mm256_add_epi32(s.hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), ww));
}

// The unpacks stay within 128-bit lanes and so does the pack: the 16 words
// come back in order; the sums are at most 255 << 15.
__m256i words_of(const Sums& s) {
    return _mm256_packs_epi32(_mm256_srli_epi32(s.lo, 15), _mm256_srli_epi32(s.hi, 15));
}

// P pairs, and 2P + 2 rows compared (kFlat) or none, known when P is not
// negative: the reg blur's lobes end in a zero, so radius r has r - 1 pairs
// and its window compares 2r rows. Known counts unroll the loops and keep the
// rows in registers (a byte store could alias an array of the caller's).
template <int P, bool kFlat>
std::size_t folded(const Folded& f) {
    constexpr bool kKnown = P >= 0;
    constexpr int kRows = kKnown ? P : 1;
    const int pairs = kKnown ? P : f.pairs;
    const int same_count = kKnown ? (kFlat ? 2 * P + 2 : 0) : f.same_count;
    const std::uint8_t* lo[kRows];
    const std::uint8_t* hi[kRows];
    std::int32_t words[kRows / 2 + 1];
    const std::uint8_t* same[2 * kRows + 2];
    if constexpr (kKnown) {
        for (int j = 0; j < P; ++j) {
            lo[j] = f.lo[j];
            hi[j] = f.hi[j];
        }
        for (int j = 0; j <= P / 2; ++j) words[j] = f.words[j];
        for (int k = 0; k < same_count; ++k) same[k] = f.same[k];
    }
    const std::uint8_t* const* lop = kKnown ? lo : f.lo;
    const std::uint8_t* const* hip = kKnown ? hi : f.hi;
    const std::int32_t* wp = kKnown ? words : f.words;
    const std::uint8_t* const* sp = kKnown ? same : f.same;
    const std::uint8_t* centre = f.centre;
    std::uint8_t* out = f.out;
    const std::size_t n = f.n;
    const __m256i zero = _mm256_setzero_si256();
    // Two mirrored samples add up to at most 510 and a weight is below 32768,
    // so a 16-bit product pair (pmaddwd) never overflows its 32 bits.
    auto sums16 = [&](std::size_t i) {
        Sums s{zero, zero};
        int j = 0;
        for (; j + 2 <= pairs; j += 2)
            add(s, _mm256_add_epi16(at(lop[j] + i), at(hip[j] + i)), _mm256_add_epi16(at(lop[j + 1] + i), at(hip[j + 1] + i)),
                _mm256_set1_epi32(wp[j / 2]));
        // The last odd pair beside the centre, or the centre alone.
        const __m256i a = j < pairs ? _mm256_add_epi16(at(lop[j] + i), at(hip[j] + i)) : zero;
        add(s, a, at(centre + i), _mm256_set1_epi32(wp[j / 2]));
        return words_of(s);
    };
    // Both halves of 32 samples in one walk over the pairs.
    auto sums32 = [&](std::size_t i) {
        Sums s0{zero, zero}, s1{zero, zero};
        int j = 0;
        for (; j + 2 <= pairs; j += 2) {
            const __m256i ww = _mm256_set1_epi32(wp[j / 2]);
            const std::uint8_t *l0 = lop[j] + i, *h0 = hip[j] + i, *l1 = lop[j + 1] + i, *h1 = hip[j + 1] + i;
            add(s0, _mm256_add_epi16(at(l0), at(h0)), _mm256_add_epi16(at(l1), at(h1)), ww);
            add(s1, _mm256_add_epi16(at(l0 + 16), at(h0 + 16)), _mm256_add_epi16(at(l1 + 16), at(h1 + 16)), ww);
        }
        const __m256i ww = _mm256_set1_epi32(wp[j / 2]);
        const bool odd = j < pairs;
        const __m256i a0 = odd ? _mm256_add_epi16(at(lop[j] + i), at(hip[j] + i)) : zero;
        const __m256i a1 = odd ? _mm256_add_epi16(at(lop[j] + i + 16), at(hip[j] + i + 16)) : zero;
        add(s0, a0, at(centre + i), ww);
        add(s1, a1, at(centre + i + 16), ww);
        // The two halves' words packed together come out as quarters 0, 2, 1, 3.
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(words_of(s0), words_of(s1)), 0xd8);
    };
    // Where every row of same holds the centre's byte, the byte itself.
    auto flat32 = [&](std::size_t i, __m256i sum) {
        if (same_count == 0) return sum;
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + i));
        __m256i eq = _mm256_cmpeq_epi8(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp[0] + i)));
        for (int k = 1; k < same_count; ++k)
            eq = _mm256_and_si256(eq, _mm256_cmpeq_epi8(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp[k] + i))));
        return _mm256_blendv_epi8(sum, c, eq);
    };
    auto flat16 = [&](std::size_t i, __m128i sum) {
        if (same_count == 0) return sum;
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + i));
        __m128i eq = _mm_cmpeq_epi8(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp[0] + i)));
        for (int k = 1; k < same_count; ++k)
            eq = _mm_and_si128(eq, _mm_cmpeq_epi8(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp[k] + i))));
        return _mm_blendv_epi8(sum, c, eq);
    };
    auto block16 = [&](std::size_t i) {
        const __m256i v = sums16(i);
        const __m128i b = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), flat16(i, b));
    };
    std::size_t i = 0;
    // 32 samples a step, then 16.
    for (; i + 32 <= n; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), flat32(i, sums32(i)));
    if (i + 16 <= n) {
        block16(i);
        i += 16;
    }
    // The tail as the last 16 again: each output depends on the rows only.
    if (i < n && n >= 16) {
        block16(n - 16);
        i = n;
    }
    return i;
}

}  // namespace

std::size_t folded_avx2(const std::uint8_t* centre, const std::uint8_t* const* lo, const std::uint8_t* const* hi,
                        const std::int32_t* words, int pairs, const std::uint8_t* const* same, int same_count,
                        std::uint8_t* out, std::size_t n) {
    const Folded f{centre, lo, hi, words, pairs, same, same_count, out, n};
    if (same_count == 0) {
        switch (pairs) {
        case 1: return folded<1, false>(f);
        case 2: return folded<2, false>(f);
        case 3: return folded<3, false>(f);
        case 4: return folded<4, false>(f);
        case 5: return folded<5, false>(f);
        case 6: return folded<6, false>(f);
        case 7: return folded<7, false>(f);
        default: break;
        }
    } else if (same_count == 2 * pairs + 2) {
        switch (pairs) {
        case 1: return folded<1, true>(f);
        case 2: return folded<2, true>(f);
        case 3: return folded<3, true>(f);
        case 4: return folded<4, true>(f);
        case 5: return folded<5, true>(f);
        default: break;
        }
    }
    return folded<-1, false>(f);
}

}  // namespace reg_blur_rows
#endif
