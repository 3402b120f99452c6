// Small helpers for the pixel-engine tests: pixel access by (x, memory row) and
// deterministic pattern fills.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DGImage.h"

namespace dgt {

// Nothing is range-checked, so x and row must lie inside the raster. The row is widened before the
// multiplication, which keeps large offsets from overflowing int. Where bytes_per_pixel is 0,
// every x gives the start of the row.
inline uint8_t* at(DGImage& image, int x, int row) {
    DGImageRecord& r = image.record();
    return r.data + static_cast<intptr_t>(row) * r.bytes_per_row + static_cast<intptr_t>(x) * r.bytes_per_pixel;
}

inline std::array<uint8_t, 4> rgba(DGImage& image, int x, int row) {
    const uint8_t* p = at(image, x, row);
    return {p[0], p[1], p[2], p[3]};
}

inline void set_rgba(DGImage& image, int x, int row, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = at(image, x, row);
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// index counts 16-bit channels, not bytes. The low byte comes first whatever the host order: bytes
// 0x34, 0x12 read as 0x1234.
inline int word16(DGImage& image, int x, int row, int index = 0) {
    const uint8_t* p = at(image, x, row) + 2 * index;
    return p[0] | (p[1] << 8);
}

// Keeps only the low 16 bits of value, so 65537 is stored as 1.
inline void set_word16(DGImage& image, int x, int row, int index, int value) {
    uint8_t* p = at(image, x, row) + 2 * index;
    p[0] = static_cast<uint8_t>(value), p[1] = static_cast<uint8_t>(value >> 8);
}

// A reproducible byte sequence (xorshift).
struct Bytes {
    uint32_t state;
    // Xorshift never leaves state 0, so seed 0 is replaced and gives the same sequence as seed 1.
    explicit Bytes(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1; n must be positive, as 0 would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Premultiplied RGBA8 pattern: colour never above alpha; some pixels fully
// transparent and some opaque.
inline void fill_premultiplied(DGImage& image, uint32_t seed) {
    Bytes b(seed);
    DGImageRecord& r = image.record();
    for (int row = 0; row < r.height; ++row)
        for (int x = 0; x < r.width; ++x) {
            const int pick = b.below(8);
            const int a = pick == 0 ? 0 : pick == 1 ? 255 : b.below(256);
            // The bound a + 1 lets a colour equal its alpha: alpha 100 allows 0 to 100. Alpha 0
            // draws no colours.
            set_rgba(image, x, row, static_cast<uint8_t>(a ? b.below(a + 1) : 0),
                     static_cast<uint8_t>(a ? b.below(a + 1) : 0), static_cast<uint8_t>(a ? b.below(a + 1) : 0),
                     static_cast<uint8_t>(a));
        }
}

inline void fill_bytes(DGImage& image, uint32_t seed) {
    Bytes b(seed);
    DGImageRecord& r = image.record();
    // Runs over size_bytes, not width, so any row padding counted there is filled too.
    for (int64_t i = 0; i < r.size_bytes; ++i) r.data[i] = static_cast<uint8_t>(b.next() >> 24);
}

// Returns a copy, which later writes to the image leave unchanged.
inline std::vector<uint8_t> bytes_of(DGImage& image) {
    DGImageRecord& r = image.record();
    return std::vector<uint8_t>(r.data, r.data + r.size_bytes);
}

}  // namespace dgt
