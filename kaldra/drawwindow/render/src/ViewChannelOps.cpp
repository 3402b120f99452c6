/*
 * Turns a pixmap into a grey one that shows either its alpha or its largest colour sample. Both
 * operations first let grey_like() make the result, then ask layout_of() where the samples lie in
 * memory, and then fill the rows. per_pixel() does this for 8 and 16 bits alike, while four-byte
 * pixels with colour first take a vector path for the value. The source is only read; the result
 * is a new pixmap that passes to the caller, or null when none could be made.
 */
#include "ViewChannelOps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QORPixmap.h"

namespace {

// A one-sample pixmap of the source's size and depth with its geometry; null
// when the source cannot be read or the result cannot be made.
std::unique_ptr<QORPixmap> grey_like(const QORPixmap& src) {
    if (src.data() == nullptr || src.width() < 1 || src.height() < 1) return nullptr;
    const int bits = src.bits_per_sample() == 16 ? 16 : 8;
    // Other depths are refused here, so the 8 that bits falls back to is never used for them.
    if (src.bits_per_sample() != 8 && src.bits_per_sample() != 16) return nullptr;
    auto out = std::make_unique<QORPixmap>(src.width(), src.height(), bits == 16 ? QORPixmap::GREY16 : QORPixmap::GREY8);
    if (out->data() == nullptr) return nullptr;
    out->copy_geometry(src);
    return out;
}

// Sample offsets in memory order of the colour samples and of alpha (-1 none).
struct Layout {
    int n = 1;
    int colour[3] = {0, 0, 0};
    int colours = 1;
    int alpha = -1;
};

// ABGR has to be told by its type, since its four samples would otherwise pass for colour first
// and alpha last. Two samples are grey then alpha; one sample is grey alone and leaves alpha at
// -1.
Layout layout_of(const QORPixmap& p) {
    Layout l;
    l.n = static_cast<int>(p.samples_per_pixel());
    const uint32_t t = p.type();
    if (t == QORPixmap::ABGR8 || t == QORPixmap::ABGR16) {
        l.alpha = 0;
        l.colours = 3;
        l.colour[0] = 1, l.colour[1] = 2, l.colour[2] = 3;
    } else if (l.n >= 3) {
        l.colours = 3;
        l.colour[0] = 0, l.colour[1] = 1, l.colour[2] = 2;
        if (l.n == 4) l.alpha = 3;
    } else {
        l.colours = 1;
        if (l.n == 2) l.alpha = 1;
    }
    return l;
}

template <class T, class F>
void per_pixel(const QORPixmap& src, QORPixmap& dst, F f) {
    // The source advances n samples for each one written. Row pointers are fetched afresh for each
    // y, so padding at a row's end does no harm.
    const int n = static_cast<int>(src.samples_per_pixel());
    for (int y = 0; y < src.height(); ++y) {
        const T* s = reinterpret_cast<const T*>(src.row(y));
        T* d = reinterpret_cast<T*>(dst.row(y));
        for (int x = 0; x < src.width(); ++x, s += n) d[x] = f(s);
    }
}

// The value of a row of n four-byte pixels whose colour samples are the first
// three bytes: sixteen pixels a step by vectors, the rest one by one.
void value_row_rgba8(const uint8_t* s, uint8_t* d, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xff);
    const auto four = [&low](const uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The shifts bring the second and third bytes down onto the first, so the lowest byte of
        // each pixel ends as the largest of the three. Bytes 10, 200, 30, 128 give 200; the alpha
        // 128 reaches only higher bytes, which the mask clears.
        const __m128i m = _mm_max_epu8(_mm_max_epu8(v, _mm_srli_epi32(v, 8)), _mm_srli_epi32(v, 16));
        return _mm_and_si128(m, low);
    };
    for (; x + 16 <= n; x += 16, s += 64) {
        // Two packing steps narrow sixteen 32-bit values to bytes in pixel order. None exceeds
        // 255, so the saturation of the packs changes nothing.
        const __m128i a = _mm_packs_epi32(four(s), four(s + 16));
        const __m128i b = _mm_packs_epi32(four(s + 32), four(s + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(a, b));
    }
#endif
    // Takes what is left of the row, 5 pixels of 37 after two vector steps, or the whole row
    // without SSE2.
    for (; x < n; ++x, s += 4) d[x] = std::max(std::max(s[0], s[1]), s[2]);
}

}  // namespace

QORPixmap* AlphaViewOp::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    auto out = grey_like(*pixmap);
    if (out == nullptr) return nullptr;
    const Layout l = layout_of(*pixmap);
    if (l.alpha < 0) {
        // Filling bytes with 0xff is white at both depths: 255 in 8 bits, 65535 in 16.
        for (int y = 0; y < out->height(); ++y) std::memset(out->row(y), 0xff, out->bytes_per_row());
        return out.release();
    }
    const int a = l.alpha;
    if (out->bits_per_sample() == 16) {
        per_pixel<uint16_t>(*pixmap, *out, [a](const uint16_t* s) { return s[a]; });
    } else {
        per_pixel<uint8_t>(*pixmap, *out, [a](const uint8_t* s) { return s[a]; });
    }
    return out.release();
}

QORPixmap* ValueViewOp::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    auto out = grey_like(*pixmap);
    if (out == nullptr) return nullptr;
    const Layout l = layout_of(*pixmap);
    const int r = l.colour[0], g = l.colour[1], b = l.colour[2];
    // Three colour samples (or one grey) at fixed offsets: a straight loop.
    auto three = [r, g, b](const auto* s) { return std::max(std::max(s[r], s[g]), s[b]); };
    auto one = [r](const auto* s) { return s[r]; };
    const bool sixteen = out->bits_per_sample() == 16;
    // The offsets are checked as well as the count, because ABGR also has four samples but starts
    // with alpha.
    if (!sixteen && l.n == 4 && r == 0 && g == 1 && b == 2) {
        for (int y = 0; y < out->height(); ++y) value_row_rgba8(pixmap->row(y), out->row(y), out->width());
    } else if (l.colours == 3) {
        if (sixteen) {
            per_pixel<uint16_t>(*pixmap, *out, three);
        } else {
            per_pixel<uint8_t>(*pixmap, *out, three);
        }
    } else if (sixteen) {
        per_pixel<uint16_t>(*pixmap, *out, one);
    } else {
        per_pixel<uint8_t>(*pixmap, *out, one);
    }
    return out.release();
}
