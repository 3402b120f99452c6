/*
 * Blends an operand pixmap into a destination by the fraction t_, over four samples a pixel of 8
 * or 16 bits, alpha included. The fraction becomes an integer weight for the destination, and the
 * operand gets the rest up to the maximum. The loops follow the destination's size, so the operand
 * must have rows at least as many and as long.
 */
#include "PixOpMix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "PixelRows.h"
#include "QORPixmap.h"

PixOp* PixOpMix::copy() const { return new (std::nothrow) PixOpMix(*this); }

uint32_t PixOpMix::destination_weight(double t, uint32_t max) {
    // NaN fails the comparison too and leaves the destination unchanged.
    if (!(t > 0.0)) return max;
    if (t >= 1.0) return 0;
    // Rounding up favours the destination: t = 0.3 with max = 255 gives ceil(178.5) = 179, which
    // leaves 76 for the operand.
    return static_cast<uint32_t>(std::ceil((1.0 - t) * max));
}

void PixOpMix::combine8(QORPixmap& destination, const QORPixmap& operand) const {
    const uint32_t c = destination_weight(t_, 255);
    if (c == 255) return;
    const size_t n = size_t(destination.width()) * 4;
    for (int y = 0; y < destination.height(); ++y) {
        uint8_t* d = destination.row(y);
        const uint8_t* s = operand.row(y);
        if (c == 0) {
            std::memcpy(d, s, n);
            continue;
        }
        // Rows of the product table: (c, destination) and (255 - c, operand).
        const uint8_t* keep = product_table() + (c << 8);
        const uint8_t* take = product_table() + ((255 - c) << 8);
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(std::min(255u, unsigned(keep[d[i]]) + take[s[i]]));
    }
}

void PixOpMix::combine16(QORPixmap& destination, const QORPixmap& operand) const {
    constexpr uint32_t M = 65535;
    const uint32_t c = destination_weight(t_, M);
    if (c == M) return;
    const size_t n = size_t(destination.width()) * 4;
    for (int y = 0; y < destination.height(); ++y) {
        auto* d = reinterpret_cast<uint16_t*>(destination.row(y));
        const auto* s = reinterpret_cast<const uint16_t*>(operand.row(y));
        if (c == 0) {
            std::memcpy(d, s, n * 2);
            continue;
        }
        // Neither product exceeds 65535 * 65535, so both fit in 32 bits.
        for (size_t i = 0; i < n; ++i)
            d[i] = static_cast<uint16_t>(std::min(M, (M - c) * s[i] / M + c * d[i] / M));
    }
}
