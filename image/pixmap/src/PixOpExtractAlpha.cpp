#include "PixOpExtractAlpha.h"

#include <new>

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpExtractAlpha";

template <class T>
void copy_alpha(const QORPixmap& src, QORPixmap& dst, int ai) {
    const size_t spp = src.samples_per_pixel();
    const size_t w = size_t(src.width());
    for (int y = 0; y < src.height(); ++y) {
        const T* s = reinterpret_cast<const T*>(src.row(y)) + ai;
        T* d = reinterpret_cast<T*>(dst.row(y));
        for (size_t x = 0; x < w; ++x) d[x] = s[x * spp];
    }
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
    if (!out->ensure_loaded() && out->data_size() != 0) {
        delete out;
        return nullptr;
    }
    out->copy_geometry(*pixmap);
    const int ai = pixop::alpha_index(*pixmap);
    if (ai < 0) {
        out->set_colour(QORColour(1.0));
    } else if (wide) {
        copy_alpha<uint16_t>(*pixmap, *out, ai);
    } else {
        copy_alpha<uint8_t>(*pixmap, *out, ai);
    }
    return out;
}
