/*
 * Softens stair-steps along hard edges in 8-bit, four-sample pixmaps, in place. Each inner pixel
 * is compared with its eight neighbours; if they hold only its own colour and one other, the
 * matches form an 8-bit pattern, and the class of that pattern decides how much of the other
 * colour is mixed in. Comparisons read saved copies of three rows while results go straight to the
 * pixmap. The outermost rows and columns are never changed.
 */
#include "PixOpEdgeBlend.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "PixelRowOps.h"
#include "ProgramError.h"
#include "QORPixmap.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpEdgeBlend";

// One corner of three neighbours differs (class 1); a whole side row and one
// more side, or a diagonal half, differs (class 2). Each set holds its mirror
// images left-right and top-bottom.
const std::array<uint8_t, 256>& classes() {
    // Indexed by pattern, where a set bit means the neighbour equals the centre and the top bit is
    // the one above left. 47 is 00101111: above left, above and left differ. Patterns not listed
    // stay 0 and are not blended.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int p : {47, 151, 233, 244}) t[p] = 1;
        for (int p : {15, 23, 232, 240, 105, 212, 43, 150}) t[p] = 2;
        return t;
    }();
    return table;
}

// Mixes each byte on its own with weight w out of 4096, so byte order does not matter. With w =
// 1024, centre 200 and other 40 give (40960 + 614400) >> 12 = 160.
inline uint32_t blended(uint32_t centre, uint32_t other, uint32_t w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (centre >> shift) & 0xFF, o = (other >> shift) & 0xFF;
        out |= ((w * o + (4096 - w) * c) >> 12) << shift;
    }
    return out;
}

}  // namespace

PixOp* PixOpEdgeBlend::copy() const { return new (std::nothrow) PixOpEdgeBlend(*this); }

int PixOpEdgeBlend::pattern_class(uint8_t pattern) { return classes()[pattern]; }

bool PixOpEdgeBlend::apply_in_place(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return false;
    const int w = pixmap->width(), h = pixmap->height();
    if (pixmap->samples_per_pixel() != 4 || pixmap->bits_per_sample() != 8 || w < 0 || h < 0 ||
        uint64_t(pixmap->bytes_per_row()) < uint64_t(w) * 4) {
        program_error_stream(kSource, __LINE__) << "Program error - unsupported image type.\n";
        return false;
    }
    // Without an inner pixel there is nothing to blend, and row(1) below needs a second row.
    if (w < 3 || h < 3) return true;
    // Pixels are compared as they were, so blends do not feed each other: the
    // rows above, at and below the one being blended are kept untouched.
    std::vector<uint32_t> kept;
    try {
        kept.resize(size_t(w) * 3);
    } catch (...) {
        return false;
    }
    auto slot = [&](int y) { return &kept[size_t(y % 3) * w]; };
    std::memcpy(slot(0), pixmap->row(0), size_t(w) * 4);
    std::memcpy(slot(1), pixmap->row(1), size_t(w) * 4);
    const auto& table = classes();
    for (int y = 1; y < h - 1; ++y) {
        const uint32_t *above = slot(y - 1), *at = slot(y);
        uint32_t* below = slot(y + 1);
        // Takes the place of row y - 2, no longer needed. Row y + 1 is still unblended here, as
        // writes have only reached row y - 1.
        std::memcpy(below, pixmap->row(y + 1), size_t(w) * 4);
        unsigned char* out = pixmap->row(y);
        for (int x = 1; x < w - 1;) {
            // Pixels whose eight neighbours all match them keep their colour.
            x = static_cast<int>(pixel_rows::skip_uniform_wide(above, at, below, x, w - 1));
            // Tests up to four pixels singly before trying to skip again; at least one is taken
            // whenever x < w - 1, so the outer loop advances.
            for (const int end = std::min(x + 4, w - 1); x < end; ++x) {
                const uint32_t centre = at[x];
                const uint32_t around[8] = {above[x - 1], above[x], above[x + 1], at[x - 1],
                                            at[x + 1],    below[x - 1], below[x], below[x + 1]};
                // Equal to centre means no second colour has been met yet.
                uint32_t other = centre;
                unsigned pattern = 0;
                bool two = true;
                for (int k = 0; k < 8 && two; ++k) {
                    const uint32_t v = around[k];
                    pattern <<= 1;
                    if (v == centre) {
                        pattern |= 1;
                    } else if (other == centre) {
                        other = v;
                    } else if (v != other) {
                        two = false;
                    }
                }
                // A third colour ended the scan early, so pattern is incomplete and must not be
                // looked up.
                if (!two) continue;
                const int cls = table[pattern];
                if (cls == 0) continue;
                // One eighth of the other colour for class 1, one quarter for class 2.
                const uint32_t v = blended(centre, other, cls == 1 ? 512 : 1024);
                std::memcpy(out + size_t(x) * 4, &v, 4);
            }
        }
    }
    return true;
}
