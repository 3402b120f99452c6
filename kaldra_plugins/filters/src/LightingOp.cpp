/*
 * Relights one four-sample image with another placed at an offset. apply checks the pair and picks
 * the sample size, light_rows walks the overlap, and lit computes one colour channel for the
 * chosen mode.
 */
#include "LightingOp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QORPixmap.h"
#include "Vector.h"

namespace {

template <typename T>
void light_rows(QORPixmap& dst, const QORPixmap& light, int ox, int oy, int mode, double exposure) {
    const double full = sizeof(T) == 2 ? 65535.0 : 255.0;
    // Clips to the overlap. A light 50 wide at ox = -10 covers x from 0 to 40 and is read from its
    // column 10; with no overlap the loops do not run.
    const int x0 = std::max(0, ox), x1 = std::min(dst.width(), ox + light.width());
    const int y0 = std::max(0, oy), y1 = std::min(dst.height(), oy + light.height());
    for (int y = y0; y < y1; ++y) {
        T* d = reinterpret_cast<T*>(dst.row(y));
        const T* l = reinterpret_cast<const T*>(light.row(y - oy));
        for (int x = x0; x < x1; ++x) {
            T* dp = d + x * 4;
            const T* lp = l + (x - ox) * 4;
            // A destination alpha of zero would be a division by zero below.
            if (lp[3] == 0 || dp[3] == 0) continue;
            const double da = dp[3] / full, la = lp[3] / full;
            for (int c = 0; c < 3; ++c) {
                // Destination colour is divided by its alpha first: 64 with alpha 128 becomes 0.5.
                // The light stays undivided, with its alpha passed beside it.
                const double v = LightingOp::lit(mode, exposure, dp[c] / full / da, lp[c] / full, la);
                dp[c] = static_cast<T>(std::lround(std::clamp(v, 0.0, 1.0) * da * full));
            }
        }
    }
}

}  // namespace

double LightingOp::lit(int mode, double exposure, double d, double l, double a) {
    d = std::clamp(d, 0.0, 1.0);
    switch (mode) {
        case kBacklight:
            // With l and d at 0.5 and exposure 1 this gives 0.75.
            return 1.0 - std::pow(std::max(0.0, 1.0 - l), exposure) * (1.0 - d);
        case kAmbient:
            // Adding 1 - a makes the factor 1 where the light is fully clear, so d is unchanged
            // there.
            return std::pow(std::max(0.0, l + 1.0 - a), exposure) * d;
        case kHighlight:
            return std::min(1.0, std::pow(1.0 + l, exposure) * d);
        case kAltBacklight:
            return std::min(1.0, d + exposure * l);
        default:
            return d;
    }
}

bool LightingOp::apply(QORPixmap* destination, const QORPixmap& light, const IntVector2& offset, int mode,
                       double exposure) {
    if (destination == nullptr || destination->data() == nullptr || light.data() == nullptr) return false;
    if (destination->samples_per_pixel() != 4 || light.samples_per_pixel() != 4) return false;
    if (destination->bits_per_sample() != light.bits_per_sample()) return false;
    // At exposure 0 each mode's formula reduces to d, so there is nothing to do and that counts as
    // success.
    if (mode == kNone || exposure == 0.0 || !std::isfinite(exposure)) return true;
    if (destination->bits_per_sample() == 16)
        light_rows<uint16_t>(*destination, light, offset.x, offset.y, mode, exposure);
    else if (destination->bits_per_sample() == 8)
        light_rows<uint8_t>(*destination, light, offset.x, offset.y, mode, exposure);
    else
        return false;
    return true;
}
