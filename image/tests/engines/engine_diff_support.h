// Support for the differential test of the operation engines: random contents
// for every pixel type, guarded destination rasters, and builders and readers of
// the run-length rasters (row table, run streams, colour table).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DGImage.h"
#include "DGTypes.h"
#include "dg_test_support.h"

namespace diff {

using dgt::Bytes;

// A premultiplied colour word (R low, A high): some transparent, some opaque.
inline uint32_t random_colour(Bytes& b, bool allow_transparent = true) {
    const int pick = b.below(6);
    int a = pick == 0 ? 0 : pick == 1 ? 255 : b.below(256);
    if (!allow_transparent && a == 0) a = 1 + b.below(255);
    const uint32_t r = a ? b.below(a + 1) : 0, g = a ? b.below(a + 1) : 0, bl = a ? b.below(a + 1) : 0;
    return r | (g << 8) | (bl << 16) | (uint32_t(a) << 24);
}

inline void put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline int random_alpha(Bytes& b, int full) {
    const int pick = b.below(8);
    return pick == 0 ? 0 : pick == 1 ? full : b.below(full + 1);
}

// Fills an image of a type with pixels in memory: premultiplied where the type
// has alpha (colour never above alpha), random bytes otherwise.
inline void fill_pixels(DGImage& image, Bytes& b) {
    DGImageRecord& r = image.record();
    if (!r.data || (r.flags & DG_NO_DIRECT_ACCESS)) return;
    const int bpp = r.bytes_per_pixel;
    for (int row = 0; row < r.height; ++row) {
        uint8_t* p = r.data + static_cast<intptr_t>(row) * r.bytes_per_row;
        if (bpp == 0) {  // bit masks
            for (int i = 0; i < r.bytes_per_row; ++i) p[i] = static_cast<uint8_t>(b.next() >> 24);
            continue;
        }
        for (int x = 0; x < r.width; ++x, p += bpp) {
            switch (r.type) {
                case DG_RGBA8:
                case DG_BGRA8:
                case DG_RGBA8_DIVIDED: {
                    const int a = random_alpha(b, 255);
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(b.below(a + 1));
                    p[3] = static_cast<uint8_t>(a);
                    break;
                }
                case DG_ABGR8:
                case DG_ABGR8_ALT: {
                    const int a = random_alpha(b, 255);
                    p[0] = static_cast<uint8_t>(a);
                    for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>(b.below(a + 1));
                    break;
                }
                case DG_GREY_ALPHA8: {
                    const int a = random_alpha(b, 255);
                    p[0] = static_cast<uint8_t>(b.below(a + 1));
                    p[1] = static_cast<uint8_t>(a);
                    break;
                }
                case DG_RGBA16:
                case DG_RGBA16_DIVIDED: {
                    const int a = random_alpha(b, 65535);
                    for (int c = 0; c < 3; ++c) put16(p + 2 * c, b.below(a + 1));
                    put16(p + 6, a);
                    break;
                }
                case DG_ABGR16: {
                    const int a = random_alpha(b, 65535);
                    put16(p, a);
                    for (int c = 1; c < 4; ++c) put16(p + 2 * c, b.below(a + 1));
                    break;
                }
                case DG_GREY_ALPHA16: {
                    const int a = random_alpha(b, 65535);
                    put16(p, b.below(a + 1));
                    put16(p + 2, a);
                    break;
                }
                default:
                    for (int c = 0; c < bpp; ++c) p[c] = static_cast<uint8_t>(b.next() >> 24);
                    break;
            }
        }
    }
}

// ---- Run-length rasters ---------------------------------------------------------------------

// A picture of colour indices (0 transparent) with its colour table of RGBA
// words; index i > 0 names colours[i - 1].
struct IndexPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> index;  // row-major, memory row 0 first
    std::vector<uint32_t> colours;
    uint32_t colour_of(uint32_t i) const { return i == 0 ? 0u : colours[i - 1]; }
};

// Runs of repeated indices, so that the encodings have fill runs worth the name.
// Colours at a non-zero index are never fully transparent: the replace forms
// write those, which no RGBA8 picture can express.
inline IndexPicture random_index_picture(int w, int h, int colours, Bytes& b) {
    IndexPicture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < colours; ++i) p.colours.push_back(random_colour(b, false));
    p.index.resize(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        int x = 0;
        while (x < w) {
            const int n = std::min(w - x, 1 + b.below(7));
            const bool literal = b.below(3) == 0;
            const uint32_t fill = b.below(4) == 0 ? 0u : static_cast<uint32_t>(b.below(colours + 1));
            for (int k = 0; k < n; ++k, ++x)
                p.index[static_cast<size_t>(row) * w + x] =
                    literal ? static_cast<uint32_t>(b.below(colours + 1)) : fill;
        }
    }
    return p;
}

// The block of a DG_RUNS_FILL (run words: length << 16 | index) or DG_RUNS_LINE
// raster (fill runs: bit 31, length in bits 19-30, index in bits 0-18; literal
// runs: the first index, then one byte per further pixel combined with bits
// 8-18 of the first). Word `height` of the row table holds the byte offset of the
// colour table, whose word 0 counts its words (header included).
inline std::vector<uint32_t> encode_runs(const IndexPicture& p, int type, Bytes& b) {
    std::vector<uint32_t> words(static_cast<size_t>(p.height) + 1, 0);
    for (int row = 0; row < p.height; ++row) {
        words[static_cast<size_t>(row)] = static_cast<uint32_t>(words.size() * 4);
        const uint32_t* line = p.index.data() + static_cast<size_t>(row) * p.width;
        int x = 0;
        while (x < p.width) {
            int n = 1;
            while (x + n < p.width && line[x + n] == line[x]) ++n;
            if (type == DG_RUNS_FILL) {
                words.push_back(line[x] | (static_cast<uint32_t>(n) << 16));
                x += n;
                continue;
            }
            if (n > 1 || b.below(2) == 0) {
                words.push_back(0x80000000u | (static_cast<uint32_t>(n) << 19) | line[x]);
                x += n;
                continue;
            }
            // A literal run: pixels sharing bits 8-18 of the first index.
            const uint32_t high = line[x] & ~0xFFu;
            int m = 1;
            while (x + m < p.width && m < 9 && (line[x + m] & ~0xFFu) == high) ++m;
            words.push_back((static_cast<uint32_t>(m) << 19) | line[x]);
            std::vector<uint8_t> extra;
            for (int k = 1; k < m; ++k) extra.push_back(static_cast<uint8_t>(line[x + k]));
            while (extra.size() % 4) extra.push_back(static_cast<uint8_t>(b.next() >> 24));  // padding is not read
            for (size_t k = 0; k < extra.size(); k += 4)
                words.push_back(extra[k] | (extra[k + 1] << 8) | (extra[k + 2] << 16) |
                                (static_cast<uint32_t>(extra[k + 3]) << 24));
            x += m;
        }
    }
    words[static_cast<size_t>(p.height)] = static_cast<uint32_t>(words.size() * 4);
    words.push_back(static_cast<uint32_t>(p.colours.size() + 1));
    for (uint32_t c : p.colours) words.push_back(c);
    return words;
}

// The colour of each pixel of a run-length raster as it is now (the engines may
// leave the table R/B-exchanged; bit 31 of its header says so), 0 for index 0.
// `transparent` marks index-0 pixels. Reads only what the raster holds.
inline std::vector<uint32_t> decode_runs(const DGImageRecord& r, std::vector<uint8_t>* transparent = nullptr) {
    const size_t total = static_cast<size_t>(std::max(r.size_bytes, int64_t(0))) / 4;
    const uint32_t* w = reinterpret_cast<const uint32_t*>(r.data);
    std::vector<uint32_t> out(static_cast<size_t>(r.width) * r.height, 0);
    if (transparent) transparent->assign(out.size(), 1);
    if (total <= static_cast<size_t>(r.height)) return out;
    const size_t table = w[r.height] / 4;
    const bool swapped = table < total && (w[table] & 0x80000000u);
    const size_t count = table < total ? (w[table] & 0x7FFFFFFFu) : 0;
    auto colour = [&](uint32_t i) -> uint32_t {
        if (i == 0 || i >= count || table + i >= total) return 0;
        uint32_t c = w[table + i];
        if (swapped) c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
        return c;
    };
    for (int row = 0; row < r.height; ++row) {
        size_t at = w[row] / 4;
        int x = 0;
        auto emit = [&](uint32_t i) {
            if (x >= r.width) return;
            const size_t k = static_cast<size_t>(row) * r.width + x++;
            out[k] = colour(i);
            if (transparent) (*transparent)[k] = i == 0;
        };
        while (x < r.width && at < total) {
            const uint32_t word = w[at++];
            if (r.type == DG_RUNS_FILL) {
                for (uint32_t n = word >> 16; n > 0 && x < r.width; --n) emit(word & 0xFFFFu);
                continue;
            }
            const uint32_t n = (word >> 19) & 0xFFFu, index = word & 0x7FFFFu;
            if (word & 0x80000000u) {
                for (uint32_t k = 0; k < n && x < r.width; ++k) emit(index);
                continue;
            }
            if (n == 0) continue;
            emit(index);
            const uint8_t* extra = reinterpret_cast<const uint8_t*>(w + at);
            for (uint32_t k = 1; k < n && at + (k - 1) / 4 < total; ++k) emit((index & 0x7FF00u) | extra[k - 1]);
            at += (n - 1 + 3) / 4;
        }
    }
    return out;
}

}  // namespace diff
