// Helpers of the pixel-operation tests: small pixmaps from lists of samples and
// their samples back as plain numbers.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QORPixmap.h"

// A w x h pixmap of the type holding the samples in memory order, row by row
// (16-bit types take 16-bit values; 4-bit types take raw bytes); samples past
// the last row are ignored.
inline std::unique_ptr<QORPixmap> make_pixmap(int w, int h, uint32_t type, const std::vector<int>& samples) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    std::memset(p->data(), 0, p->data_size());
    const bool wide = p->bits_per_sample() == 16;
    const size_t per_row = wide || p->bits_per_sample() == 8 ? size_t(w) * p->samples_per_pixel() : p->bytes_per_row();
    for (size_t i = 0; i < samples.size() && i / per_row < size_t(h); ++i) {
        unsigned char* row = p->row(int(i / per_row));
        const size_t at = i % per_row;
        if (wide) {
            const uint16_t v = uint16_t(samples[i]);
            std::memcpy(row + 2 * at, &v, 2);
        } else {
            row[at] = uint8_t(samples[i]);
        }
    }
    return p;
}

// Every sample, row by row (raw bytes for 4-bit types).
inline std::vector<int> samples_of(const QORPixmap& p) {
    std::vector<int> out;
    const bool wide = p.bits_per_sample() == 16;
    const size_t per_row =
        wide || p.bits_per_sample() == 8 ? size_t(p.width()) * p.samples_per_pixel() : p.bytes_per_row();
    for (int y = 0; y < p.height(); ++y) {
        const unsigned char* row = p.row(y);
        for (size_t i = 0; i < per_row; ++i) {
            if (wide) {
                uint16_t v;
                std::memcpy(&v, row + 2 * i, 2);
                out.push_back(v);
            } else {
                out.push_back(row[i]);
            }
        }
    }
    return out;
}
