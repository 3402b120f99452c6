/*
 * Clears fully opaque pure white pixels to all zeros, in place. Three-sample pixmaps gain an alpha
 * channel first, and sample counts other than 3 or 4 succeed unchanged.
 */
#include "PixOpStripWhite.h"

#include <new>

#include "PixOpAddAlpha.h"
#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpStripWhite";

template <class T, uint32_t M>
void strip(QORPixmap& p) {
    pixop::for_each_row<T>(p, [](T* s, size_t n) {
        for (size_t i = 0; i < n; i += 4) {
            T* px = s + i;
            // Only exact matches count: at 8 bits, 254 in one sample keeps the pixel. Testing all
            // four alike makes channel order irrelevant.
            if (px[0] == M && px[1] == M && px[2] == M && px[3] == M) px[0] = px[1] = px[2] = px[3] = 0;
        }
    });
}
}  // namespace

PixOp* PixOpStripWhite::copy() const { return new (std::nothrow) PixOpStripWhite(*this); }

bool PixOpStripWhite::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    if (pixmap->samples_per_pixel() == 3) {
        PixOpAddAlpha add_alpha;
        if (!add_alpha.apply_in_place(pixmap)) return false;
        // The strip loop steps four samples at a time, so the row layout is checked again after
        // the conversion.
        if (!pixop::rows_hold_pixels(*pixmap)) return false;
    }
    if (pixmap->samples_per_pixel() != 4) return true;
    if (pixmap->bits_per_sample() == 16) strip<uint16_t, 65535>(*pixmap);
    else strip<uint8_t, 255>(*pixmap);
    return true;
}
