// Small TIFF files made in the tests through libtiff itself, with exactly the
// tags a case needs, and a few helpers around running netpbm / libtiff tools.
#pragma once
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tifftest {

// The layout and tags of one test file.
struct TiffLayout {
    uint32_t width = 4;
    uint32_t height = 3;
    uint16_t bits = 8;
    uint16_t samples = 3;
    int photometric = PHOTOMETRIC_RGB;  // -1: not written
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    int orientation = -1;               // -1: not written
    int extra = -1;                     // the first ExtraSamples value; -1: none
    int extra2 = -1;                    // a second one; -1: none
    uint32_t tile = 0;                  // square tiles of this size; 0: strips
    uint32_t rows_per_strip = 0;        // 0: libtiff's default
    int unit = -1;                      // ResolutionUnit; -1: not written
    double x_resolution = -1;           // -1: not written
    double y_resolution = -1;
    int sample_format = -1;
    std::vector<uint16_t> colormap;     // 3 x 2^bits entries, red then green then blue
    uint32_t rows_written = UINT32_MAX; // rows written of each plane (tiles: rows of tiles started)
};

inline uint64_t row_bytes(const TiffLayout& s) {
    const uint64_t per_row = uint64_t(s.width) * (s.planar == PLANARCONFIG_SEPARATE ? 1 : s.samples) * s.bits;
    return (per_row + 7) / 8;
}

// data: rows packed at row_bytes(s), all samples of a row together (or, for
// separate planes, one plane after the other). Silent libtiff, so that the
// tests' own expectations about messages hold.
inline TIFF* open_silently(const std::string& path, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; },
                                       nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; },
                                         nullptr);
    TIFF* t = TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return t;
}

inline bool write(const std::string& path, const TiffLayout& s, const std::vector<unsigned char>& data) {
    TIFF* t = open_silently(path, "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, unsigned(s.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, unsigned(s.samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, unsigned(s.planar));
    TIFFSetField(t, TIFFTAG_COMPRESSION, unsigned(s.compression));
    if (s.photometric >= 0) TIFFSetField(t, TIFFTAG_PHOTOMETRIC, unsigned(s.photometric));
    if (s.orientation >= 0) TIFFSetField(t, TIFFTAG_ORIENTATION, unsigned(s.orientation));
    if (s.extra >= 0) {
        const uint16_t v[2] = {uint16_t(s.extra), uint16_t(s.extra2)};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, s.extra2 >= 0 ? 2 : 1, v);
    }
    if (s.unit >= 0) TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unsigned(s.unit));
    if (s.x_resolution >= 0) TIFFSetField(t, TIFFTAG_XRESOLUTION, s.x_resolution);
    if (s.y_resolution >= 0) TIFFSetField(t, TIFFTAG_YRESOLUTION, s.y_resolution);
    if (s.sample_format >= 0) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, unsigned(s.sample_format));
    if (!s.colormap.empty()) {
        const size_t n = s.colormap.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n, s.colormap.data() + 2 * n);
    }
    const uint64_t rb = row_bytes(s);
    const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samples : 1;
    bool ok = true;
    if (s.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
        const uint64_t tile_row = uint64_t(TIFFTileRowSize(t));
        std::vector<unsigned char> tile(size_t(TIFFTileSize(t)));
        const uint64_t pixel_bits = uint64_t(s.bits) * s.samples;
        for (uint32_t y = 0; y < s.height && y < s.rows_written; y += s.tile)
            for (uint32_t x = 0; x < s.width; x += s.tile) {
                std::fill(tile.begin(), tile.end(), 0);
                const uint64_t offset = x * pixel_bits / 8;
                for (uint32_t r = 0; r < s.tile && y + r < s.height; ++r) {
                    const uint64_t n = std::min<uint64_t>(tile_row, rb - offset);
                    std::copy_n(data.begin() + long((y + r) * rb + offset), n, tile.begin() + long(r * tile_row));
                }
                ok = ok && TIFFWriteTile(t, tile.data(), x, y, 0, 0) >= 0;
            }
    } else {
        if (s.rows_per_strip) TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rows_per_strip);
        for (int p = 0; p < planes && ok; ++p)
            for (uint32_t y = 0; y < s.height && y < s.rows_written && ok; ++y) {
                std::vector<unsigned char> row(data.begin() + long((uint64_t(p) * s.height + y) * rb),
                                               data.begin() + long((uint64_t(p) * s.height + y + 1) * rb));
                ok = TIFFWriteScanline(t, row.data(), y, uint16_t(p)) == 1;
            }
    }
    TIFFClose(t);
    return ok;
}

// The image size the file's first directory states, as libtiff reads it;
// false when libtiff cannot read it.
inline bool stated_size(const std::string& path, uint32_t* width, uint32_t* length) {
    TIFF* t = open_silently(path, "r");
    if (!t) return false;
    const bool ok = TIFFGetField(t, TIFFTAG_IMAGEWIDTH, width) && TIFFGetField(t, TIFFTAG_IMAGELENGTH, length);
    TIFFClose(t);
    return ok;
}

inline bool have_tool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Standard output of a command line made of fixed words and test paths.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace tifftest
