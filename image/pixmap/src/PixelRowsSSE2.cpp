// The SSE2 loops of the typed pixel rows, built for SSE2 alone (see SimdLevel.h).
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

#include <initializer_list>

namespace pixel_rows {

// Steps through rows of pixels or samples in 16-byte loads: source-over blending, premultiplying
// in place, widening and narrowing between 8 and 16 bits, and skipping runs of uniform pixels. The
// loops share no state and handle whole steps only. The blending, premultiplying and sample loops
// return how many pixels or samples they finished, so the caller has to process the remaining tail
// itself, starting at that index; the skipping loop returns the column it reached. Loads and
// stores are unaligned, so buffers need no particular alignment.
uint32_t over_rgba8_sse2(uint8_t* d, const uint8_t* s, uint32_t n);
uint32_t over_rgba16_sse2(uint16_t* d, const uint16_t* s, uint32_t n);
size_t widen_samples_sse2(unsigned char* d, const unsigned char* s, size_t n);
size_t narrow_samples_sse2(unsigned char* d, const unsigned char* s, size_t n);
size_t skip_uniform_sse2(const uint32_t* above, const uint32_t* at, const uint32_t* below, size_t x, size_t end);
uint32_t premultiply_rgba8_sse2(uint8_t* p, uint32_t n);
uint32_t premultiply_rgba16_sse2(uint16_t* p, uint32_t n);

// Computes s + round(d (255 - sa) / 255) in all four bytes of a pixel, alpha included, which is
// source-over for premultiplied samples. With s = 60, sa = 128 and d = 200 the product is 200 x
// 127 = 25400, the rounded quotient 100 and the result 160.
uint32_t over_rgba8_sse2(uint8_t* d, const uint8_t* s, uint32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m255 = _mm_set1_epi16(255);
    const __m128i r128 = _mm_set1_epi16(128);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        // 0xFF copies word 3 of each half, the alpha of that pixel, over all four of its words, so
        // a single multiply serves colour and alpha.
        __m128i ialo = _mm_sub_epi16(m255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF));
        __m128i iahi = _mm_sub_epi16(m255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF));
        __m128i tlo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), ialo), r128);
        __m128i thi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), iahi), r128);
        // Division by 255 without leaving 16 bits: the largest t is 255 x 255 + 128 = 65153, and
        // adding its high byte, 254, still stays below 65536.
        tlo = _mm_srli_epi16(_mm_add_epi16(tlo, _mm_srli_epi16(tlo, 8)), 8);
        thi = _mm_srli_epi16(_mm_add_epi16(thi, _mm_srli_epi16(thi, 8)), 8);
        // The saturating add holds a sample at 255 where a source colour is larger than its alpha
        // allows; a plain add would wrap to a dark value.
        __m128i r = _mm_adds_epu8(sv, _mm_packus_epi16(tlo, thi));
        const __m128i dst_clear = _mm_cmpeq_epi32(_mm_and_si128(dv, alpha), zero);
        const __m128i src_clear = _mm_cmpeq_epi32(_mm_and_si128(sv, alpha), zero);
        // Over a destination of zero alpha the source is taken as it is, so colour bytes left
        // under that alpha do not leak into the sum.
        r = _mm_or_si128(_mm_and_si128(dst_clear, sv), _mm_andnot_si128(dst_clear, r));
        // Done last so that it wins when both alphas are zero: a source pixel of zero alpha leaves
        // the destination bytes unchanged, whatever its colour bytes hold.
        r = _mm_or_si128(_mm_and_si128(src_clear, dv), _mm_andnot_si128(src_clear, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), r);
    }
    return i;
}

// The same blend for two 16-bit pixels a step, except that the quotient by 65535 is truncated, not
// rounded: d = 40000 with sa = 32768 gives 40000 x 32767 / 65535 = 19999.69, and 19999 is added to
// the source.
uint32_t over_rgba16_sse2(uint16_t* d, const uint16_t* s, uint32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i one = _mm_set1_epi32(1);
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
        const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dv, 0xFF), 0xFF);
        const __m128i ia = _mm_xor_si128(sa, ones);  // 65535 - a
        const __m128i lo = _mm_mullo_epi16(dv, ia), hi = _mm_mulhi_epu16(dv, ia);
        // Interleaving the low and high product words rebuilds the full 32-bit products, one pixel
        // in v0 and the other in v1.
        __m128i v0 = _mm_unpacklo_epi16(lo, hi), v1 = _mm_unpackhi_epi16(lo, hi);
        // floor(v / 65535) by shifts. The largest v, 65535 x 65535, brings the sum to 0xFFFF0000,
        // so it cannot overflow 32 bits.
        v0 = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(v0, one), _mm_srli_epi32(v0, 16)), 16);
        v1 = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(v1, one), _mm_srli_epi32(v1, 16)), 16);
        // 32 to 16 bits: sign-extend the low halves so the signed pack keeps them.
        v0 = _mm_srai_epi32(_mm_slli_epi32(v0, 16), 16);
        v1 = _mm_srai_epi32(_mm_slli_epi32(v1, 16), 16);
        __m128i r = _mm_adds_epu16(sv, _mm_packs_epi32(v0, v1));
        // da repeats the alpha in all four words, so a 16-bit compare already yields a mask
        // covering the whole pixel.
        const __m128i dst_clear = _mm_cmpeq_epi16(da, zero);
        const __m128i src_clear = _mm_cmpeq_epi16(sa, zero);
        r = _mm_or_si128(_mm_and_si128(dst_clear, sv), _mm_andnot_si128(dst_clear, r));
        r = _mm_or_si128(_mm_and_si128(src_clear, dv), _mm_andnot_si128(src_clear, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), r);
    }
    return i;
}

// Each byte beside itself is the sample times 257, in little-endian words.
size_t widen_samples_sse2(unsigned char* d, const unsigned char* s, size_t n) {
    // n counts samples, so d needs room for 2 n bytes. A sample 0xAB becomes 0xABAB, which maps
    // 255 to 65535 exactly.
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_unpacklo_epi8(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i + 16), _mm_unpackhi_epi8(v, v));
    }
    return i;
}

// The high byte of each little-endian word.
size_t narrow_samples_sse2(unsigned char* d, const unsigned char* s, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The shift drops the low byte without rounding, so 0x12FF becomes 0x12; a widened sample
        // returns to its old value. Nothing exceeds 255 afterwards, so the pack never saturates.
        const __m128i lo = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i + 16)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

// Advances x in fours while every pixel of the block equals its eight neighbours. Columns x - 1 up
// to and including end must be readable in all three rows. The block at the returned column may
// still begin with uniform pixels, so the caller has to test those one by one.
size_t skip_uniform_sse2(const uint32_t* above, const uint32_t* at, const uint32_t* below, size_t x, size_t end) {
    auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; x + 4 <= end; x += 4) {
        const __m128i c = load(at + x);
        __m128i same = _mm_and_si128(_mm_cmpeq_epi32(c, load(at + x - 1)), _mm_cmpeq_epi32(c, load(at + x + 1)));
        for (const uint32_t* r : {above, below}) {
            same = _mm_and_si128(same, _mm_cmpeq_epi32(c, load(r + x - 1)));
            same = _mm_and_si128(same, _mm_cmpeq_epi32(c, load(r + x)));
            same = _mm_and_si128(same, _mm_cmpeq_epi32(c, load(r + x + 1)));
        }
        if (_mm_movemask_epi8(same) != 0xFFFF) break;
    }
    return x;
}

// Four pixels a step; blocks of opaque and all-zero pixels are left as they are.
// The alpha lane is multiplied by 255, which keeps it. round(x y / 255) as
// (t + (t >> 8)) >> 8 with t = x y + 128 is the high word of t times 257.
uint32_t premultiply_rgba8_sse2(uint8_t* p, uint32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i keep_alpha = _mm_set1_epi64x(static_cast<long long>(0x00FF000000000000ull));
    const __m128i r128 = _mm_set1_epi16(128), m257 = _mm_set1_epi16(257);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(p + 4 * size_t(i));
        const __m128i v = _mm_loadu_si128(at);
        const __m128i kept = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha), _mm_cmpeq_epi32(v, zero));
        // Skipping saves the multiply and the store; the arithmetic below would give these pixels
        // the same bytes. A pixel with zero alpha but some colour does not count as kept and
        // becomes all zero.
        if (_mm_movemask_epi8(kept) == 0xFFFF) continue;
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        const __m128i alo = _mm_or_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF), keep_alpha);
        const __m128i ahi = _mm_or_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF), keep_alpha);
        // For x = 200 and alpha 128, t = 25600 + 128 = 25728, and the high word of 25728 x 257 is
        // 100, the rounded value of 100.39.
        const __m128i tlo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(lo, alo), r128), m257);
        const __m128i thi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(hi, ahi), r128), m257);
        _mm_storeu_si128(at, _mm_packus_epi16(tlo, thi));
    }
    return i;
}

// Two pixels a step, blocks of opaque and all-zero pixels left alone. With v = x y = h 65536 + l,
// floor(v / 65535) = (v + 1 + (v >> 16)) >> 16 = h + carry(l + h + 1), and
// the carry is l >= 65535 - h, that is 65535 - h - l saturating to 0.
uint32_t premultiply_rgba16_sse2(uint16_t* p, uint32_t n) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
    const __m128i alpha = _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        __m128i* at = reinterpret_cast<__m128i*>(p + 4 * size_t(i));
        const __m128i v = _mm_loadu_si128(at);
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
        const __m128i z = _mm_cmpeq_epi32(v, zero);  // a pixel is zero when both its halves are
        // 0xB1 swaps the two 32-bit halves of each pixel, so the AND is set only where both are
        // zero.
        const __m128i kept = _mm_or_si128(_mm_cmpeq_epi16(a, ones), _mm_and_si128(z, _mm_shuffle_epi32(z, 0xB1)));
        if (_mm_movemask_epi8(kept) == 0xFFFF) continue;
        const __m128i m = _mm_or_si128(a, alpha);  // the alpha lane times 65535 keeps it
        const __m128i h = _mm_mulhi_epu16(v, m), l = _mm_mullo_epi16(v, m);
        // A compare yields -1 where it holds, so subtracting the mask adds the carry. In the alpha
        // lane a nonzero a gives h = a - 1 and l = 65536 - a; the difference is 0, the carry is
        // set and a comes back.
        const __m128i carry = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_xor_si128(h, ones), l), zero);
        _mm_storeu_si128(at, _mm_sub_epi16(h, carry));
    }
    return i;
}

}  // namespace pixel_rows
#endif
