/*
 * Inverts the colour samples of an 8- or 16-bit pixmap in place and leaves its alpha alone.
 * Without alpha a sample becomes its maximum minus itself; with alpha it is inverted within the
 * pixel's alpha, at 8 bits through a table built once and shared by later calls.
 */
#include "PixOpInvert.h"

#include <memory>
#include <new>

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpInvert";

// Inverse of a premultiplied colour sample c at alpha a, within the alpha.
template <uint32_t M>
uint32_t invert_pair(uint32_t a, uint32_t c) {
    if (a == 0) return c;
    if (a == M) return M - c;
    // The divisions truncate: with M = 255, a = 100 and c = 25 give u = 63 and 100 * 192 / 255 =
    // 75. At 16 bits the largest product, 65535 * 65535, still fits in 32 bits.
    uint32_t u = c * M / a;
    if (u > M) u = M;  // colour above alpha is not premultiplied colour
    return a * (M - u) / M;
}

const uint8_t* invert_pairs8() {
    static const auto table = [] {
        auto t = std::make_unique<uint8_t[]>(65536);
        pixop::build_alpha_pairs8(t.get(), invert_pair<255>);
        return t;
    }();
    return table.get();
}

template <class T, uint32_t M>
void invert_pixels(QORPixmap& p, int ai) {
    pixop::apply_colour_rule<T, M>(p, ai, [](uint32_t v) { return M - v; }, invert_pairs8, invert_pair<M>);
}
}  // namespace

PixOp* PixOpInvert::copy() const { return new (std::nothrow) PixOpInvert(*this); }

bool PixOpInvert::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    const int ai = pixop::alpha_index(*pixmap);
    if (pixmap->bits_per_sample() == 16) invert_pixels<uint16_t, 65535>(*pixmap, ai);
    else invert_pixels<uint8_t, 255>(*pixmap, ai);
    return true;
}
