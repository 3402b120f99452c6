// Tiled TIFF containers for the tile reader, writer and provider tests: levels
// of known pixels written through libtiff itself, and the description a store
// gives a level it opens for writing.
#pragma once
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "QORPixmap.h"
#include "TiffUtil.h"
#include "tiff_test_support.h"

namespace tiledtest {

struct Level {
    uint32_t width = 64;
    uint32_t height = 48;
    uint16_t samples = 4;
    uint16_t bits = 8;
    uint32_t tile = 16;
    uint16_t compression = COMPRESSION_NONE;
};

// The sample s of pixel (x, y) of a level: different in every level, pixel and sample.
inline uint16_t value(int level, uint32_t x, uint32_t y, int s, int bits) {
    const uint32_t v = (x * 7 + y * 13 + uint32_t(s) * 61 + uint32_t(level) * 101) & 0xff;
    return bits == 16 ? uint16_t(v * 257 + uint32_t(level)) : uint16_t(v);
}

inline void describe(TIFF* t, const Level& l) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, unsigned(l.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, unsigned(l.samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, unsigned(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, unsigned(l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    if (l.samples == 2 || l.samples == 4) {
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
    TIFFSetField(t, TIFFTAG_COMPRESSION, unsigned(l.compression));
}

// One tiled directory per level, in order.
inline bool write_levels(const std::string& path, const std::vector<Level>& levels) {
    TIFF* t = tifftest::open_silently(path, "w");
    if (!t) return false;
    bool ok = true;
    for (size_t li = 0; li < levels.size(); ++li) {
        const Level& l = levels[li];
        describe(t, l);
        std::vector<unsigned char> tile(size_t(TIFFTileSize(t)));
        const size_t tile_row = size_t(TIFFTileRowSize(t));
        const int bytes = l.bits / 8;
        for (uint32_t y = 0; y < l.height; y += l.tile)
            for (uint32_t x = 0; x < l.width; x += l.tile) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t r = 0; r < l.tile && y + r < l.height; ++r)
                    for (uint32_t c = 0; c < l.tile && x + c < l.width; ++c)
                        for (int s = 0; s < l.samples; ++s) {
                            const uint16_t v = value(int(li), x + c, y + r, s, l.bits);
                            unsigned char* p = tile.data() + r * tile_row + (size_t(c) * l.samples + s) * bytes;
                            if (bytes == 2)
                                *reinterpret_cast<uint16_t*>(p) = v;
                            else
                                *p = uint8_t(v);
                        }
                ok = ok && TIFFWriteTile(t, tile.data(), x, y, 0, 0) >= 0;
            }
        ok = ok && TIFFWriteDirectory(t) == 1;
    }
    TIFFClose(t);
    return ok;
}

// The number of pixels of a tile pixmap that differ from the level's pixels at
// the tile's place.
inline int wrong_pixels(const QORPixmap& p, int level, uint32_t x0, uint32_t y0) {
    int wrong = 0;
    const int bits = p.bits_per_sample();
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            bool ok = true;
            for (uint32_t s = 0; s < p.samples_per_pixel(); ++s) {
                const unsigned char* q = p.row(y) + (size_t(x) * p.samples_per_pixel() + s) * (bits / 8);
                const uint16_t got = bits == 16 ? *reinterpret_cast<const uint16_t*>(q) : *q;
                ok = ok && got == value(level, x0 + uint32_t(x), y0 + uint32_t(y), int(s), bits);
            }
            wrong += ok ? 0 : 1;
        }
    return wrong;
}

// A container opened for writing through the cache, as a store opens a level.
struct OpenLevel {
    OpenLevel(const std::string& path, const Level& l) {
        handle = tiff_open_write(QORString(path.c_str()), false);
        if (handle) describe(handle->tiff, l);
    }
    OpenLevel(const OpenLevel&) = delete;
    OpenLevel& operator=(const OpenLevel&) = delete;
    ~OpenLevel() { close(); }
    bool close() {
        const bool ok = tiff_release_write(handle);
        handle = nullptr;
        return ok;
    }
    TiffHandle* handle = nullptr;
};

}  // namespace tiledtest
