// The SSE2 loops of the pixel engine, built for SSE2 alone (see SimdLevel.h).
#include "DGSimdLoops.h"

#if defined(__SSE2__)
#include <cstring>
#include <emmintrin.h>

namespace {

// Four premultiplied pixels over four: c + d - round(d a / 255) per byte, modulo
// 256 (words of 0 leave their pixels).
inline __m128i over_words4(__m128i cv, __m128i dv) {
    // Both halves of the registers go through the same arithmetic in 16-bit lanes, because a
    // product of two bytes does not fit in 8 bits.
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128), low = _mm_set1_epi16(0xFF);
    __m128i out[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i c16 = h ? _mm_unpackhi_epi8(cv, zero) : _mm_unpacklo_epi8(cv, zero);
        const __m128i d16 = h ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
        // The two shuffles copy word 3 of each pixel, its alpha, over all four of its channels.
        const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c16, 0xFF), 0xFF);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, a16), round);
        // Adding t >> 8 before the final shift divides by 255 with exact rounding, and the sum
        // stays below 65536. With d = 200 and a = 128, t is 25728 and m is 100, so 100 of the
        // destination remains.
        const __m128i m = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        // The mask gives the modulo 256 result; without it the pack below would clamp sums over
        // 255 instead of wrapping them.
        out[h] = _mm_and_si128(_mm_add_epi16(c16, _mm_sub_epi16(d16, m)), low);
    }
    return _mm_packus_epi16(out[0], out[1]);
}

// Four pixels at a time. Swap: the source's red and blue trade places first.
// Returns the pixels done.
template <bool Swap>
int over_row_sse2(uint8_t* d, const uint8_t* s, int n) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i middle = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), first = _mm_set1_epi32(0xFF);
    // Only whole groups of four are done, so up to three pixels at the end of the row are left to
    // the caller.
    for (; i + 4 <= n; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i sa = _mm_and_si128(sv, alpha);
        const __m128i transparent = _mm_cmpeq_epi32(sa, zero);
        const int t_mask = _mm_movemask_epi8(transparent);
        // Only alpha decides here: four pixels of alpha 0 are skipped even if their colour bytes
        // are not zero.
        if (t_mask == 0xFFFF) continue;
        // Alpha and green stay in place while bytes 0 and 2 change places, so the masks taken from
        // sa remain valid after the swap.
        if constexpr (Swap)
            sv = _mm_or_si128(_mm_and_si128(sv, middle),
                              _mm_or_si128(_mm_slli_epi32(_mm_and_si128(sv, first), 16),
                                           _mm_and_si128(_mm_srli_epi32(sv, 16), first)));
        // At alpha 255 the rounded product equals d and the rule reduces to c, so the destination
        // need not be read.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        __m128i r = over_words4(sv, dv);
        // In a mixed group, a pixel of alpha 0 with colour bytes left in it would be added to the
        // destination, so the mask puts the old pixel back.
        if (t_mask) r = _mm_or_si128(_mm_and_si128(transparent, dv), _mm_andnot_si128(transparent, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), r);
    }
    return i;
}

}  // namespace

namespace dg_simd {

// Pixel 0 takes its index from `first` and pixel i from bytes[i - 1], so n pixels read n - 1 index
// bytes. Indices count 32-bit words from the start of `block`.
int over_literal_sse2(uint8_t* d, const uint32_t* block, uint8_t first, const uint8_t* bytes, int n) {
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto colour = [&](int i) { return static_cast<int>(block[i == 0 ? first : bytes[i - 1]]); };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i cv = _mm_setr_epi32(colour(i), colour(i + 1), colour(i + 2), colour(i + 3));
        // The whole word is tested, not just alpha: a word with alpha 0 and some colour still goes
        // through the sum, unlike in over_row_sse2.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(cv, zero)) == 0xFFFF) continue;
        __m128i* q = reinterpret_cast<__m128i*>(d + 4 * i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(cv, alpha), alpha)) == 0xFFFF) {
            _mm_storeu_si128(q, cv);
            continue;
        }
        _mm_storeu_si128(q, over_words4(cv, _mm_loadu_si128(q)));
    }
    // Unused lanes stay zero, and only bytes_left bytes are copied each way, so nothing past pixel
    // n is read or written.
    if (i < n) {  // the last few through a full-width copy
        int cs[4] = {};
        uint32_t ds[4] = {};
        for (int k = i; k < n; ++k) cs[k - i] = colour(k);
        const size_t bytes_left = 4 * static_cast<size_t>(n - i);
        std::memcpy(ds, d + 4 * i, bytes_left);
        const __m128i r = over_words4(_mm_setr_epi32(cs[0], cs[1], cs[2], cs[3]),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(ds)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ds), r);
        std::memcpy(d + 4 * i, ds, bytes_left);
    }
    return n;
}

// Returns a multiple of four, which can be less than n; over_literal_sse2 finishes its tail
// itself.
int over_row_rgba8_sse2(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue) {
    return swap_red_blue ? over_row_sse2<true>(d, s, n) : over_row_sse2<false>(d, s, n);
}

// Two rows of 2x2 blocks, four channels each summed and shifted right by two
// (lanes of 16 bits hold the sums).
int reduce_pairs_rgba8_sse2(const uint8_t* r0, const uint8_t* r1, int pairs, uint8_t* out) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    // Adds the rows first, then pairs pixels 0 and 2 with 1 and 3 to add the columns. A sum is at
    // most 1020, and the shift drops the remainder: 1 + 1 + 1 + 0 gives 0.
    auto four = [&](__m128i a, __m128i b) {
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)), 2);
    };
    // Each step reads eight pixels from both rows and writes four. The pointers advance only as
    // local copies, so the caller must work out from the returned count where to go on.
    for (; i + 4 <= pairs; i += 4, r0 += 32, r1 += 32, out += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 16));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(four(a0, b0), four(a1, b1)));
    }
    return i;
}

// Keeps the high byte of each little-endian 16-bit channel without rounding, so 0x80FF becomes
// 0x80. After the shift no word exceeds 255, so the pack never clamps.
int narrow_rgba16_sse2(uint8_t* out, const uint8_t* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4, s += 32, out += 16) {
        const __m128i a = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), 8);
        const __m128i b = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    }
    return i;
}

}  // namespace dg_simd
#endif
