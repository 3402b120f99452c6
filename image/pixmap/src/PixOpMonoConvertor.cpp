/*
 * Converts a pixmap of two to four samples a pixel to a new grey one of the same size and sample
 * width, which the caller owns. Colour is weighted to grey, and where it has alpha the background
 * grey given to the constructor shows through in proportion. A pixmap of one sample a pixel is
 * only copied, with a warning; unsupported layouts and failed allocations give null.
 */
#include "PixOpMonoConvertor.h"

#include <cmath>
#include <new>

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpMonoConvertor";

// Offsets of red, green, blue and alpha (-1: none) within a pixel.
struct Channels {
    int r, g, b, a;
};

Channels channels_of(const QORPixmap& p) {
    const int ai = pixop::alpha_index(p);
    switch (p.samples_per_pixel()) {
        case 2: return {0, 0, 0, 1};
        case 3: return {0, 1, 2, -1};
        default: return ai == 0 ? Channels{3, 2, 1, 0} : Channels{0, 1, 2, 3};
    }
}

template <class T, uint32_t M>
void to_grey(const QORPixmap& src, QORPixmap& dst, uint32_t background) {
    const Channels ch = channels_of(src);
    const size_t spp = src.samples_per_pixel();
    const size_t w = size_t(src.width());
    for (int y = 0; y < src.height(); ++y) {
        const T* s = reinterpret_cast<const T*>(src.row(y));
        T* d = reinterpret_cast<T*>(dst.row(y));
        if (spp == 2) {
            // Grey with alpha keeps its grey sample as stored: alpha is dropped and the background
            // is not applied.
            for (size_t x = 0; x < w; ++x) d[x] = s[2 * x];
            continue;
        }
        for (size_t x = 0; x < w; ++x, s += spp) {
            // The weights add up to 16, so the shift by 4 keeps white at full value: 16 * 255 >> 4
            // = 255.
            const uint32_t g = (5u * s[ch.r] + 9u * s[ch.g] + 2u * s[ch.b]) >> 4;
            if (ch.a < 0) {
                d[x] = static_cast<T>(g);
                continue;
            }
            // The grey is already scaled by alpha, so only the background needs weighting: at 8
            // bits g = 64, a = 128 and a background of 255 give 64 + 127 = 191.
            const uint32_t a = s[ch.a];
            uint32_t v;
            if (a == 0) v = background;
            else if (a == M) v = g;
            else v = g + (M - a) * background / M;
            d[x] = static_cast<T>(v > M ? M : v);  // colour above alpha is not premultiplied
        }
    }
}
}  // namespace

PixOpMonoConvertor::PixOpMonoConvertor(double background) {
    // NaN fails this test and becomes 0; casting it to an integer would be undefined.
    if (!(background > 0.0)) background_ = 0;
    else if (background >= 1.0) background_ = 65535;
    else background_ = static_cast<uint16_t>(std::round(background * 65535.0));
}

PixOp* PixOpMonoConvertor::copy() const { return new (std::nothrow) PixOpMonoConvertor(*this); }

QORPixmap* PixOpMonoConvertor::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return nullptr;
    const uint32_t spp = pixmap->samples_per_pixel();
    if (spp == 1) {
        program_error_stream(kSource, __LINE__) << "Warning: null transform.\n";
        auto* copy = new (std::nothrow) QORPixmap(*pixmap);
        if (copy != nullptr && !copy->ensure_loaded()) {
            delete copy;
            return nullptr;
        }
        return copy;
    }
    if (spp > 4 || !pixop::rows_hold_pixels(*pixmap)) {
        program_error_stream(kSource, __LINE__) << "Unsupported type conversion.\n";
        return nullptr;
    }
    const bool wide = pixmap->bits_per_sample() == 16;
    auto* out = new (std::nothrow)
        QORPixmap(pixmap->width(), pixmap->height(), wide ? QORPixmap::GREY16 : QORPixmap::GREY8);
    if (out == nullptr) return nullptr;
    if (!out->ensure_loaded()) {
        delete out;
        return nullptr;
    }
    // The background is held at 16 bits and its upper byte serves at 8 bits: 0.5 is stored as
    // 32768 and used as 128.
    if (wide) to_grey<uint16_t, 65535>(*pixmap, *out, background_);
    else to_grey<uint8_t, 255>(*pixmap, *out, background_ >> 8);
    return out;
}
