// Compositing a straight colour over a straight 8-bit RGBA row, the imagers'
// hot path: the same results as the row's own composite, several pixels at a
// time (SSE2, AVX2 where present), the division by the new alpha exact in
// single precision or through a reciprocal table.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "QORPixelRow.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Pixels [from, to) of the row's samples (4 per pixel).
void composite_straight8(unsigned char* samples, int from, int to, const RGBAPixel16& colour);

#if defined(__SSE2__) && defined(__x86_64__)
// The high bytes of a colour's four channels, taken as a word, in the low
// four 16-bit lanes.
[[gnu::always_inline]] inline __m128i lanes8_of(uint64_t word) {
    return _mm_srli_epi16(_mm_cvtsi64_si128(static_cast<long long>(word)), 8);
}
#endif

// The high bytes of a colour's four channels, taken as a word, in an 8-bit
// pixel's four bytes.
[[gnu::always_inline]] inline uint32_t high_bytes8(uint64_t word) {
#if defined(__SSE2__) && defined(__x86_64__)
    // Lane by lane, packed: shift by shift the word is taken apart and put together again.
    const __m128i w = lanes8_of(word);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
#else
    const RGBAPixel16 c = std::bit_cast<RGBAPixel16>(word);
    return uint32_t(c.red >> 8) | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8) << 16 | uint32_t(c.alpha >> 8) << 24;
#endif
}

// The colour's channels at 8 bits (their high bytes) in an 8-bit pixel's
// low three bytes, the top one clear.
[[gnu::always_inline]] inline uint32_t rgb8_of(const RGBAPixel16& c) {
    return high_bytes8(std::bit_cast<uint64_t>(c)) & 0xFFFFFFu;
}

// An 8-bit pixel of the colour's channels and the 8-bit alpha a8.
[[gnu::always_inline]] inline uint32_t pixel8_of(const RGBAPixel16& c, uint32_t a8) { return rgb8_of(c) | a8 << 24; }

// Pixel x of the row's samples set to the 8-bit pixel v, through a word that
// aliases only words (the rows' other accesses are byte copies and vectors).
[[gnu::always_inline]] inline void store_pixel8(unsigned char* samples, int x, uint32_t v) {
    using Word [[gnu::aligned(1)]] = uint32_t;
    *reinterpret_cast<Word*>(samples + 4 * static_cast<size_t>(x)) = v;
}

// Pixels [from, to) set to the 8-bit pixel v.
inline void fill_pixel8(unsigned char* samples, int from, int to, uint32_t v) {
    unsigned char* p = samples + 4 * static_cast<size_t>(from);
#if defined(__SSE2__)
    // Four pixels a store, the last four stored over the span's end whatever
    // the stores before them left (the same value twice): a stroke's inside is
    // a few pixels a row, whose pixel-by-pixel loop ends at a different count
    // every time.
    const int n = to - from;
    if (n >= 4) {
        // Up to 8 pixels (most spans) the first four and the last four, with no
        // loop: its count would ask again whether there are more than 4.
        const __m128i q = _mm_set1_epi32(static_cast<int>(v));
        unsigned char* const last = p + 4 * static_cast<size_t>(n - 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q);
        if (n > 8)
            for (p += 16; p < last; p += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), q);
    } else if (n >= 2) {
        const uint64_t two = uint64_t{v} * 0x100000001u;
        std::memcpy(p, &two, 8);
        std::memcpy(p + 4 * static_cast<size_t>(n - 2), &two, 8);
    } else if (n == 1) {
        std::memcpy(p, &v, 4);
    }
#else
    for (unsigned char* e = samples + 4 * static_cast<size_t>(to); p < e; p += 4) std::memcpy(p, &v, 4);
#endif
}

// Pixels [from, to) set to the colour, opaque at 8 bits.
inline void fill_opaque8(unsigned char* samples, int from, int to, const RGBAPixel16& colour) {
    fill_pixel8(samples, from, to, pixel8_of(colour, 255));
}

// composite_straight8, inline for an opaque colour: short spans (a thin shape's
// rows, a pixel or two) would spend more on the call than on their pixels.
inline void composite_straight8_span(unsigned char* samples, int from, int to, const RGBAPixel16& colour) {
    if ((colour.alpha >> 8) != 255) return composite_straight8(samples, from, to, colour);
    fill_opaque8(samples, from, to, colour);
}

namespace straight_rows {
// floor(2^32 / d) + 1: (n * r[d]) >> 32 is n / d, truncated, for n below 2^16.
struct Reciprocals {
    uint64_t r[256];
    Reciprocals() {
        r[0] = 0;
        for (uint64_t d = 1; d < 256; ++d) r[d] = (uint64_t{1} << 32) / d + 1;
    }
};
inline const Reciprocals kReciprocals;

// round(x * y / 255).
inline uint32_t mul8(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// One pixel p under colour c (8-bit channels) of alpha a, 0 < a < 255.
inline void composite_under(unsigned char* p, const uint32_t c[3], uint32_t a) {
    const uint32_t A = p[3];
    if (A == 0) {
        p[0] = static_cast<unsigned char>(c[0]);
        p[1] = static_cast<unsigned char>(c[1]);
        p[2] = static_cast<unsigned char>(c[2]);
        p[3] = static_cast<unsigned char>(a);
    } else if (A == 255) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t d = p[k];
            p[k] = static_cast<unsigned char>(d < c[k] ? d + mul8(a, c[k] - d) : d - mul8(a, d - c[k]));
        }
    } else {
        const uint32_t ia = 255 - a;
        const uint32_t na = a + mul8(A, ia) < 255 ? a + mul8(A, ia) : 255;
        const uint64_t q = kReciprocals.r[na];
        for (int k = 0; k < 3; ++k) {
            const uint64_t num = mul8(p[k], A) * ia + c[k] * a;
            const uint64_t v = (num * q) >> 32;
            p[k] = static_cast<unsigned char>(v < 255 ? v : 255);
        }
        p[3] = static_cast<unsigned char>(na);
    }
}

#if defined(__SSE2__)
// round(x * y / 255) in 16-bit lanes (x * y + 128 stays below 65536).
inline __m128i mul8x(__m128i x, __m128i y) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// The colour's lanes for under_lanes: its channels and alpha a (0 < a < 255)
// as r g b a r g b a, a and 255 - a in every lane, and their products.
struct UnderColour {
    __m128i cv, av, iav, cav;
    explicit UnderColour(__m128i colour_lanes) : cv(colour_lanes) {
        av = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cv, 0xFF), 0xFF);
        iav = _mm_sub_epi16(_mm_set1_epi16(255), av);
        cav = _mm_mullo_epi16(cv, av);
    }
};

// Opaque destination pixels d (16-bit lanes r g b a, one or two pixels)
// under the colour: each channel towards c by mul8(a, |c - d|), alpha
// staying 255.
inline __m128i toward_lanes(__m128i d, const UnderColour& u) {
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i opaque_alpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    // The step's size from |c - d| and its sign from c - d's: all ones where
    // the colour lies below, negating the step by xor and subtraction.
    const __m128i diff = _mm_sub_epi16(u.cv, d), below = _mm_srai_epi16(diff, 15);
    const __m128i m = mul8x(u.av, _mm_sub_epi16(_mm_xor_si128(diff, below), below));
    const __m128i opaque = _mm_add_epi16(d, _mm_sub_epi16(_mm_xor_si128(m, below), below));
    return _mm_or_si128(_mm_andnot_si128(alpha_lanes, opaque), opaque_alpha);
}

// Destination pixels d (16-bit lanes r g b a, two pixels, or one in the low
// half where Two is false) under the colour, by the rules of composite_under.
// Under a translucent pixel the new value is
// floor((mul8(d, A) (255 - a) + c a) / (a + mul8(A, 255 - a))), which for a
// clear pixel (A = 0) gives c and a as well; the quotient is taken in single
// precision, exact here since the numerator is below 2^16 and the divisor at
// most 255, so a quotient short of an integer stays more than 1/255 short.
// Under an opaque pixel, toward_lanes.
template <bool Two>
inline __m128i under_lanes(__m128i d, const UnderColour& u) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    // Each pixel's alpha in its four lanes.
    const __m128i A = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, 0xFF), 0xFF);
    const __m128i num = _mm_add_epi16(_mm_mullo_epi16(mul8x(d, A), u.iav), u.cav);
    const __m128i na = _mm_add_epi16(u.av, mul8x(A, u.iav));
    const __m128 lo = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(num, zero)), _mm_cvtepi32_ps(_mm_unpacklo_epi16(na, zero)));
    __m128i hi_q = zero;
    if constexpr (Two)
        hi_q = _mm_cvttps_epi32(
            _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(num, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(na, zero))));
    __m128i general = _mm_packs_epi32(_mm_cvttps_epi32(lo), hi_q);
    general = _mm_min_epi16(general, full);
    // The alpha lanes take the new alpha itself.
    general = _mm_or_si128(_mm_andnot_si128(alpha_lanes, general), _mm_and_si128(alpha_lanes, _mm_min_epi16(na, full)));
    const __m128i is_opaque = _mm_cmpeq_epi16(A, full);
    return _mm_or_si128(_mm_and_si128(is_opaque, toward_lanes(d, u)), _mm_andnot_si128(is_opaque, general));
}

// composite_straight8_pixel's pixel p (not clear) under a colour whose 8-bit
// values are the low lanes r g b a (0 < a < 255): for callers holding the
// colour's parts apart.
[[gnu::always_inline]] inline void composite_set_pixel(unsigned char* p, __m128i colour_lanes) {
    const UnderColour u(colour_lanes);
    uint32_t dst;
    std::memcpy(&dst, p, 4);
    const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst)), _mm_setzero_si128());
    // An opaque one (where a stroke lies over another) needs no quotient.
    const __m128i out = p[3] == 255 ? toward_lanes(d, u) : under_lanes<false>(d, u);
    dst = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
    std::memcpy(p, &dst, 4);
}
#endif
}  // namespace straight_rows

// composite_straight8 for the one pixel at x, inline: resolved edge pixels
// are composited one at a time.
[[gnu::always_inline]] inline void composite_straight8_pixel(unsigned char* samples, int x, RGBAPixel16 colour) {
    const uint32_t a = colour.alpha >> 8;
    if (a == 0) return;
    unsigned char* p = samples + 4 * static_cast<size_t>(x);
    if (a == 255) {
        // One store: byte by byte, a colour handed back in a register goes through memory.
        const uint32_t v = pixel8_of(colour, 255);
        std::memcpy(p, &v, 4);
        return;
    }
#if defined(__SSE2__)
    // A clear pixel takes the colour itself: most often the only kind (a
    // sparse scene), and then cheaper asked than worked out.
    if (p[3] == 0) {
        const uint32_t v = pixel8_of(colour, a);
        std::memcpy(p, &v, 4);
        return;
    }
    // The colour's 8-bit values are the top bytes of its 16-bit fields, lane
    // by lane, from the colour as a word: a resolved colour handed in a
    // register would otherwise be stored and loaded again.
#if defined(__x86_64__)
    straight_rows::composite_set_pixel(p, lanes8_of(std::bit_cast<uint64_t>(colour)));
#else
    straight_rows::composite_set_pixel(p, _mm_srli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&colour)), 8));
#endif
#else
    const uint32_t c[3] = {uint32_t(colour.red >> 8), uint32_t(colour.green >> 8), uint32_t(colour.blue >> 8)};
    straight_rows::composite_under(p, c, a);
#endif
}
