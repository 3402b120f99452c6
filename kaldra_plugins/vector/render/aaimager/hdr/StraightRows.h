// Compositing a straight colour over a straight 8-bit RGBA row, the imagers'
// hot path: the same results as the row's own composite, several pixels at a
// time (SSE2, AVX2 where present), the division by the new alpha exact in
// single precision or through a reciprocal table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "QORPixelRow.h"

// Pixels [from, to) of the row's samples (4 per pixel).
void composite_straight8(unsigned char* samples, int from, int to, const RGBAPixel16& colour);

// Pixels [from, to) set to the colour, opaque at 8 bits.
inline void fill_opaque8(unsigned char* samples, int from, int to, const RGBAPixel16& colour) {
    const uint32_t v = uint32_t(colour.red >> 8) | uint32_t(colour.green >> 8) << 8 | uint32_t(colour.blue >> 8) << 16 | 0xFFu << 24;
    for (unsigned char *p = samples + 4 * static_cast<size_t>(from), *e = samples + 4 * static_cast<size_t>(to); p < e; p += 4)
        std::memcpy(p, &v, 4);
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
}  // namespace straight_rows

// composite_straight8 for the one pixel at x, inline: resolved edge pixels
// are composited one at a time.
inline void composite_straight8_pixel(unsigned char* samples, int x, const RGBAPixel16& colour) {
    const uint32_t a = colour.alpha >> 8;
    if (a == 0) return;
    unsigned char* p = samples + 4 * static_cast<size_t>(x);
    const uint32_t c[3] = {uint32_t(colour.red >> 8), uint32_t(colour.green >> 8), uint32_t(colour.blue >> 8)};
    if (a == 255) {
        p[0] = static_cast<unsigned char>(c[0]);
        p[1] = static_cast<unsigned char>(c[1]);
        p[2] = static_cast<unsigned char>(c[2]);
        p[3] = 255;
        return;
    }
    straight_rows::composite_under(p, c, a);
}
