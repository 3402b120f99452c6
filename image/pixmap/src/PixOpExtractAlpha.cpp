/*
 * Makes a new grey pixmap, of the same size and depth, from the alpha samples of another, and
 * leaves the source unchanged. apply() checks the source, allocates the result and then fills it
 * by one of three routes: solid full value when there is no alpha, a fast loop for 8-bit pixels
 * with alpha last, or a plain sample-by-sample copy. The caller owns the returned pixmap; null
 * means failure.
 */
#include "PixOpExtractAlpha.h"

#include <cstdint>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpExtractAlpha";

template <class T>
void copy_alpha(const QORPixmap& src, QORPixmap& dst, int ai) {
    const size_t spp = src.samples_per_pixel();
    const size_t w = size_t(src.width());
    for (int y = 0; y < src.height(); ++y) {
        // ai counts samples, not bytes, so it is added after the cast to T.
        const T* s = reinterpret_cast<const T*>(src.row(y)) + ai;
        T* d = reinterpret_cast<T*>(dst.row(y));
        for (size_t x = 0; x < w; ++x) d[x] = s[x * spp];
    }
}

// The last byte of each 4-byte pixel: the common RGBA8 case, four bytes a step.
void copy_alpha_rgba8(const QORPixmap& src, QORPixmap& dst) {
    const size_t w = size_t(src.width());
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        size_t x = 0;
#if defined(__SSE2__)
        // Sixteen pixels a step: each alpha shifted down its lane, then packed to bytes.
        for (; x + 16 <= w; x += 16) {
            __m128i v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x + 16 * k)), 24);
            // The shifted values are at most 255, so neither saturating pack alters them, and
            // pixel order is kept.
            const __m128i lo = _mm_packs_epi32(v[0], v[1]), hi = _mm_packs_epi32(v[2], v[3]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
        }
#endif
        // Finishes what the wider loop leaves: with SSE2 a row of 37 pixels goes as 32, then 4,
        // then 1.
        for (; x + 4 <= w; x += 4) {
            uint32_t p[4];
            std::memcpy(p, s + 4 * x, 16);
            const uint32_t out = (p[0] >> 24) | (p[1] >> 24) << 8 | (p[2] >> 24) << 16 | (p[3] >> 24) << 24;
            std::memcpy(d + x, &out, 4);
        }
        for (; x < w; ++x) d[x] = s[4 * x + 3];
    }
}
// The word step in copy_alpha_rgba8 finds the last byte of a pixel in the top bits only on
// little-endian machines; others take the plain copy.
bool little_endian() {
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}
}  // namespace

PixOp* PixOpExtractAlpha::copy() const { return new (std::nothrow) PixOpExtractAlpha(*this); }

QORPixmap* PixOpExtractAlpha::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return nullptr;
    // Packed 4-bit samples would be read as bytes, past the buffer's end.
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return nullptr;
    const bool wide = pixmap->bits_per_sample() == 16;
    auto* out = new (std::nothrow)
        QORPixmap(pixmap->width(), pixmap->height(), wide ? QORPixmap::GREY16 : QORPixmap::GREY8);
    if (out == nullptr) return nullptr;
    // A failed load is accepted when there are no bytes to hold, so an empty image can still give
    // an empty result.
    if (!out->ensure_loaded() && out->data_size() != 0) {
        delete out;
        return nullptr;
    }
    out->copy_geometry(*pixmap);
    const int ai = pixop::alpha_index(*pixmap);
    if (ai < 0) {
        // No alpha sample means opaque everywhere.
        out->set_colour(QORColour(1.0));
    } else if (wide) {
        copy_alpha<uint16_t>(*pixmap, *out, ai);
    } else if (ai == 3 && pixmap->samples_per_pixel() == 4 && little_endian()) {
        copy_alpha_rgba8(*pixmap, *out);
    } else {
        copy_alpha<uint8_t>(*pixmap, *out, ai);
    }
    return out;
}
