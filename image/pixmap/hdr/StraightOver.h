// RGBAPixel16::over's rule, inline for the loops that lay many colours over
// others (the anti-aliased imager's fragment lists); over itself calls it.
// Words, not fields: RGBAPixel16 lies as four 16-bit values, red lowest, on
// the little-endian processors this builds for.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "QORPixelRow.h"

// t laid over b, straight alpha, on colours held as words (red in the low
// 16 bits, alpha in the top ones, as RGBAPixel16 lies): a loop laying colour
// after colour keeps them whole rather than taking them apart field by field.
inline uint64_t straight_over_word(uint64_t b, uint64_t t) {
    const uint32_t ta = static_cast<uint32_t>(t >> 48), ba = static_cast<uint32_t>(b >> 48);
    if (ba == 0 || ta == 65535) return t;
    if (ta == 0) return b;
    const uint32_t k = 65535u - ta;
    auto channel = [](uint64_t c, int i) { return static_cast<uint32_t>(c >> (16 * i)) & 0xFFFFu; };
    if (ba == 65535) {
        uint64_t out = uint64_t{65535} << 48;
        for (int i = 0; i < 3; ++i) out |= uint64_t{(channel(t, i) * ta + channel(b, i) * k) >> 16} << (16 * i);
        return out;
    }
    // Both alphas just below 65535 would give 65536: kept in range.
    const uint32_t h = std::min<uint32_t>(65535u, ta + ba - ((ba * ta + 65534u) >> 16));
    // The integer quotient by h, through a double division (a fraction of the
    // divider's time): a numerator below 2^32 over h not dividing it lies at
    // least 1/h below the next whole number, far above the double's spacing
    // there, so truncation gives the integer quotient exactly. It needs no
    // clamp: (ba * bc) >> 16 is below ba, so the numerator stays below 65536 h.
#if defined(__SSE2__) && defined(__x86_64__)
    // The channels side by side, as 16-bit lanes then 32-bit numerators and
    // doubles; a division is lane-exact, so each lane's quotient has the bits
    // of the scalar one. A numerator may pass 2^31, beyond the packed signed
    // conversion: it is set as the low word of 2^52's double, and 2^52 taken off.
    const __m128i tv = _mm_cvtsi64_si128(static_cast<long long>(t));
    const __m128i bv = _mm_cvtsi64_si128(static_cast<long long>(b));
    // The alphas spread over the lanes from each colour's own alpha lane.
    const __m128i vta = _mm_shufflelo_epi16(tv, 0xff), vba = _mm_shufflelo_epi16(bv, 0xff);
    const __m128i vk = _mm_xor_si128(vta, _mm_set1_epi32(-1));
    const __m128i top = _mm_unpacklo_epi16(_mm_mullo_epi16(tv, vta), _mm_mulhi_epu16(tv, vta));
    const __m128i seen = _mm_mulhi_epu16(bv, vba);
    const __m128i n = _mm_add_epi32(top, _mm_unpacklo_epi16(_mm_mullo_epi16(seen, vk), _mm_mulhi_epu16(seen, vk)));
    const __m128i high = _mm_set1_epi32(0x43300000);
    const __m128d two52 = _mm_set1_pd(4503599627370496.0), dh = _mm_set1_pd(static_cast<double>(h));
    const __m128d red_green = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(n, high)), two52);
    const __m128d blue_alpha = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(n, high)), two52);
    __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_div_pd(red_green, dh)),
                                   _mm_cvttpd_epi32(_mm_div_pd(blue_alpha, dh)));
    // Quotients up to 65535 narrow through the signed pack as their low halves.
    q = _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
    q = _mm_insert_epi16(_mm_packs_epi32(q, q), static_cast<int>(h), 3);
    return static_cast<uint64_t>(_mm_cvtsi128_si64(q));
#else
    const double dh = static_cast<double>(h);
    uint64_t out = uint64_t{h} << 48;
    for (int i = 0; i < 3; ++i) {
        const double v = static_cast<double>(ta * channel(t, i) + ((ba * channel(b, i)) >> 16) * k) / dh;
        out |= uint64_t{static_cast<uint16_t>(static_cast<int32_t>(v))} << (16 * i);
    }
    return out;
#endif
}

// t laid over b, straight alpha.
inline RGBAPixel16 straight_over(const RGBAPixel16& b, const RGBAPixel16& t) {
    return std::bit_cast<RGBAPixel16>(straight_over_word(std::bit_cast<uint64_t>(b), std::bit_cast<uint64_t>(t)));
}
