/*
 * Adds random noise to the samples of a 16-bit pixmap in place, and refuses other sample widths
 * with a program error.
 */
#include "PixOpAddNoise16.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "PixOpPixels.h"
#include "SmallUtils.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/PixOpAddNoise16";
}

PixOp* PixOpAddNoise16::copy() const { return new (std::nothrow) PixOpAddNoise16(*this); }

bool PixOpAddNoise16::apply_in_place(QORPixmap* pixmap) {
    // Rows too short for their pixels would be written past the buffer.
    if (pixmap == nullptr || pixmap->bits_per_sample() != 16 || !pixop::rows_hold_pixels(*pixmap)) {
        program_error_stream(kSource, __LINE__) << "Program error.\n";
        return false;
    }
    const int w = pixmap->width(), h = pixmap->height();
    const int spp = static_cast<int>(pixmap->samples_per_pixel());
    for (int y = 0; y < h; ++y) {
        unsigned char* row = pixmap->row(y);
        if (row == nullptr) continue;
        for (int x = 0; x < w; ++x) {
            // One offset from -128 to 127 serves all samples of a pixel, so the noise changes its
            // brightness rather than its hue.
            const int offset = static_cast<int>(random_next() & 255u) - 128;
            unsigned char* p = row + size_t(x) * size_t(spp) * 2;
            for (int c = 0; c < spp; ++c) {
                uint16_t s;
                std::memcpy(&s, p + 2 * c, 2);
                // Samples at either end of the range stay exact, which keeps full transparency and
                // full opacity intact.
                if (s == 0 || s == 65535) continue;
                int v = int(s) + offset;
                // Without the clamp, 100 - 128 = -28 would wrap to 65508, a nearly full sample.
                v = v < 0 ? 0 : (v > 65535 ? 65535 : v);
                s = static_cast<uint16_t>(v);
                std::memcpy(p + 2 * c, &s, 2);
            }
        }
    }
    return true;
}
