#include "PixOpEdgeBlend.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "ProgramError.h"
#include "QORPixmap.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpEdgeBlend";

// One corner of three neighbours differs (class 1); a whole side row and one
// more side, or a diagonal half, differs (class 2). Each set holds its mirror
// images left-right and top-bottom.
const std::array<uint8_t, 256>& classes() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int p : {47, 151, 233, 244}) t[p] = 1;
        for (int p : {15, 23, 232, 240, 105, 212, 43, 150}) t[p] = 2;
        return t;
    }();
    return table;
}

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
    if (w < 3 || h < 3) return true;
    // Pixels are compared in an untouched copy, so blends do not feed each other.
    std::vector<uint32_t> copy;
    try {
        copy.resize(size_t(w) * size_t(h));
    } catch (...) {
        return false;
    }
    for (int y = 0; y < h; ++y) std::memcpy(&copy[size_t(y) * w], pixmap->row(y), size_t(w) * 4);
    const auto& table = classes();
    const ptrdiff_t W = w;
    const ptrdiff_t around[8] = {-W - 1, -W, -W + 1, -1, 1, W - 1, W, W + 1};
    for (int y = 1; y < h - 1; ++y) {
        unsigned char* out = pixmap->row(y);
        for (int x = 1; x < w - 1; ++x) {
            const uint32_t* p = &copy[size_t(y) * w + x];
            const uint32_t centre = *p;
            uint32_t other = centre;
            unsigned pattern = 0;
            bool two = true;
            for (int k = 0; k < 8 && two; ++k) {
                const uint32_t v = p[around[k]];
                pattern <<= 1;
                if (v == centre) {
                    pattern |= 1;
                } else if (other == centre) {
                    other = v;
                } else if (v != other) {
                    two = false;
                }
            }
            if (!two) continue;
            const int cls = table[pattern];
            if (cls == 0) continue;
            const uint32_t v = blended(centre, other, cls == 1 ? 512 : 1024);
            std::memcpy(out + size_t(x) * 4, &v, 4);
        }
    }
    return true;
}
