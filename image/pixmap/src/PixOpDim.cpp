#include "PixOpDim.h"

#include <memory>
#include <new>

#include "PixOpPixels.h"
#include "PixelRows.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpDim";

template <class T, uint32_t M>
inline T dimmed(uint32_t s) {
    return static_cast<T>((s >> 1) | ((M + 1) >> 1));
}

// Dim of one premultiplied 8-bit colour sample c at alpha a.
uint32_t dim_pair8(uint32_t a, uint32_t c, const uint8_t* product) {
    if (a == 0) return c;
    if (a == 255) return dimmed<uint8_t, 255>(c);
    uint32_t u = static_cast<uint32_t>((255.0 / a) * c);
    if (u > 255) u = 255;  // colour above alpha is not premultiplied colour
    return product[(uint32_t(dimmed<uint8_t, 255>(u)) << 8) | a];
}

const uint8_t* dim_pairs8() {
    static const auto table = [] {
        auto t = std::make_unique<uint8_t[]>(65536);
        const uint8_t* product = product_table();
        pixop::build_alpha_pairs8(t.get(), [product](uint32_t a, uint32_t c) { return dim_pair8(a, c, product); });
        return t;
    }();
    return table.get();
}

// Dim of one premultiplied 16-bit colour sample c at alpha a (a > 0).
uint32_t dim_pair16(uint32_t a, uint32_t c) {
    if (a == 65535) return dimmed<uint16_t, 65535>(c);
    uint32_t u = static_cast<uint32_t>((65535.0 / a) * c);
    if (u > 65535) u = 65535;  // colour above alpha is not premultiplied colour
    return a * dimmed<uint16_t, 65535>(u) / 65535;
}

template <class T, uint32_t M>
void dim_pixels(QORPixmap& p, int ai) {
    pixop::apply_colour_rule<T, M>(p, ai, dimmed<T, M>, dim_pairs8, dim_pair16);
}
}  // namespace

PixOp* PixOpDim::copy() const { return new (std::nothrow) PixOpDim(*this); }

bool PixOpDim::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    const int ai = pixop::alpha_index(*pixmap);
    if (pixmap->bits_per_sample() == 16) dim_pixels<uint16_t, 65535>(*pixmap, ai);
    else dim_pixels<uint8_t, 255>(*pixmap, ai);
    return true;
}
