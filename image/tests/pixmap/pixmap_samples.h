// Sample access of the pixel-operation tests: pixmaps filled from and read
// back into flat lists of samples, 8 or 16 bits wide.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QORPixmap.h"

namespace pixsamples {

inline void put(QORPixmap& p, size_t row_index, int y, int v) {
    unsigned char* r = p.row(y);
    if (p.bits_per_sample() == 16) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(r + 2 * row_index, &w, 2);
    } else {
        r[row_index] = static_cast<unsigned char>(v);
    }
}

inline int get(const QORPixmap& p, size_t row_index, int y) {
    const unsigned char* r = p.row(y);
    if (p.bits_per_sample() == 16) {
        uint16_t w;
        std::memcpy(&w, r + 2 * row_index, 2);
        return w;
    }
    return r[row_index];
}

// Samples in memory order, row by row.
inline void fill(QORPixmap& p, const std::vector<int>& samples) {
    const size_t per_row = size_t(p.width()) * p.samples_per_pixel();
    for (size_t i = 0; i < samples.size(); ++i) put(p, i % per_row, int(i / per_row), samples[i]);
}

inline std::unique_ptr<QORPixmap> make(int w, int h, uint32_t type, const std::vector<int>& samples) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    fill(*p, samples);
    return p;
}

inline std::vector<int> samples(const QORPixmap& p) {
    std::vector<int> out;
    const size_t per_row = size_t(p.width()) * p.samples_per_pixel();
    for (int y = 0; y < p.height(); ++y)
        for (size_t i = 0; i < per_row; ++i) out.push_back(get(p, i, y));
    return out;
}

}  // namespace pixsamples
