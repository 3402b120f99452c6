/*
 * Makes alpha all or nothing: pixels below a threshold are cleared, and the others become opaque
 * with their colour divided by the old alpha. The threshold is worked out from level_ for the
 * sample range in use, and one template then handles both 8-bit and 16-bit rows.
 */
#include "PixOpAlphaThreshold.h"

#include <cmath>
#include <new>

#include "PixOpPixels.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpAlphaThreshold";

template <class T, uint32_t M>
void threshold_pixels(QORPixmap& p, uint32_t t, int ai) {
    const size_t spp = p.samples_per_pixel();
    pixop::for_each_row<T>(p, [&](T* s, size_t n) {
        for (size_t i = 0; i < n; i += spp) {
            T* px = s + i;
            const uint32_t a = px[ai];
            // The threshold is at least 1, so a pixel with alpha 0 always ends here and the
            // division below never sees zero.
            if (a < t) {
                for (size_t c = 0; c < spp; ++c) px[c] = 0;
                continue;
            }
            if (a == M) continue;
            // For 8 bits, colour 64 at alpha 128 becomes 64 * 255 / 128 = 127. The 16-bit product,
            // at most 65535 * 65535, still fits in 32 bits.
            for (size_t c = 0; c < spp; ++c) {
                if (int(c) == ai) continue;
                // Colour above its alpha is not premultiplied colour; keep it in range.
                const uint32_t u = uint32_t(px[c]) * M / a;
                px[c] = static_cast<T>(u > M ? M : u);
            }
            px[ai] = static_cast<T>(M);
        }
    });
}
}  // namespace

PixOp* PixOpAlphaThreshold::copy() const { return new (std::nothrow) PixOpAlphaThreshold(*this); }

// The result stays within 1 to M. A level of 0.5 with M = 255 gives 127.5, rounded to 128.
int PixOpAlphaThreshold::threshold(int M) const {
    const double v = level_ * M;
    if (!(v > 1.0)) return 1;  // also for NaN
    if (v >= M) return M;
    return static_cast<int>(std::round(v));
}

bool PixOpAlphaThreshold::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    const int ai = pixop::alpha_index(*pixmap);
    if (ai < 0) return false;
    // Packed 4-bit samples would be read as bytes, past the buffer's end.
    if (!pixop::supported_or_report(*pixmap, kSource, __LINE__)) return false;
    if (pixmap->bits_per_sample() == 16)
        threshold_pixels<uint16_t, 65535>(*pixmap, uint32_t(threshold(65535)), ai);
    else
        threshold_pixels<uint8_t, 255>(*pixmap, uint32_t(threshold(255)), ai);
    return true;
}
