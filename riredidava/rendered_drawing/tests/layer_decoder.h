// An independent reader of the two run-length layer layouts a drawing image
// writes: the row table, the colour table it points at inside the buffer, the
// words of every row and the colour index of every pixel.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "DGImage.h"

// Decodes an encoded layer back into words and per-pixel colour indexes, straight from the bytes
// of the image record. decode_layer reads the row table of byte offsets, then the colour table its
// last entry points at, then each row word by word until the width is reached. Offsets are checked
// against the buffer size before reading, and a failure clears sound instead of throwing, so
// callers test sound first.
struct LayerWord {
    bool literal = false;
    int length = 0;
    std::uint32_t index = 0;          // run words
    int colour = 0;                   // literal words
    std::vector<std::uint8_t> tones;  // literal words: every pixel's tone
};

// When sound is false, rows may be missing or index[y] may differ in length from width.
struct DecodedLayer {
    int type = 0, width = 0, height = 0;
    std::int64_t size = 0;
    std::vector<std::uint32_t> row_table;  // height + 1 words
    std::vector<std::uint32_t> table;      // the colour table, word 0 its count
    std::vector<std::vector<LayerWord>> rows;
    std::vector<std::vector<std::uint32_t>> index;  // per memory row, per pixel
    bool sound = true;
};

inline std::uint32_t word_of(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline DecodedLayer decode_layer(DGImage& image) {
    DecodedLayer d;
    const DGImageRecord& r = image.record();
    d.type = r.type;
    d.width = r.width;
    d.height = r.height;
    d.size = r.size_bytes;
    const std::uint8_t* b = r.data;
    // The sums are made in 64 bits, so a large 32-bit offset cannot wrap round and pass.
    const auto inside = [&](std::int64_t at, std::int64_t n) { return at >= 0 && at + n <= d.size; };
    if (!inside(0, (std::int64_t(d.height) + 1) * 4)) {
        d.sound = false;
        return d;
    }
    for (int i = 0; i <= d.height; ++i) d.row_table.push_back(word_of(b + 4 * i));
    const std::uint32_t t = d.row_table[static_cast<std::size_t>(d.height)];
    if (!inside(t, 4)) d.sound = false;
    else {
        // The top bit is not part of the count. The count includes its own word, so the copy
        // starts at word 0.
        const std::uint32_t n = word_of(b + t) & 0x7FFFFFFFu;
        if (!inside(t, std::int64_t(n) * 4)) d.sound = false;
        else
            for (std::uint32_t i = 0; i < n; ++i) d.table.push_back(word_of(b + t + 4 * i));
    }
    for (int y = 0; y < d.height; ++y) {
        std::vector<LayerWord> words;
        std::vector<std::uint32_t> index;
        std::int64_t at = d.row_table[static_cast<std::size_t>(y)];
        while (static_cast<int>(index.size()) < d.width) {
            if (!inside(at, 4)) {
                d.sound = false;
                break;
            }
            const std::uint32_t w = word_of(b + at);
            at += 4;
            LayerWord lw;
            if (d.type == DG_RUNS_FILL) {
                lw.length = static_cast<int>(w >> 16);
                lw.index = w & 0xFFFFu;
            } else if (w & 0x80000000u) {
                lw.length = static_cast<int>((w >> 19) & 0xFFFu);
                lw.index = w & 0x7FFFFu;
            } else {
                // The first tone sits in the word itself and the others follow as bytes, padded to
                // whole words: 7 pixels have 6 more tones, taking 8 bytes.
                lw.literal = true;
                lw.length = static_cast<int>((w >> 19) & 0xFFFu);
                lw.colour = static_cast<int>((w >> 8) & 0x7FFu);
                lw.tones.push_back(static_cast<std::uint8_t>(w & 0xFF));
                const std::int64_t extra = lw.length - 1, padded = (extra + 3) / 4 * 4;
                if (lw.length < 2 || !inside(at, padded)) {
                    d.sound = false;
                    break;
                }
                for (std::int64_t k = 0; k < extra; ++k) lw.tones.push_back(b[at + k]);
                at += padded;
            }
            if (lw.length <= 0) {
                d.sound = false;
                break;
            }
            // Literals get the same numbering as runs: colour 1 at tone 255 is 256 + 255 = 511.
            for (int k = 0; k < lw.length; ++k)
                index.push_back(lw.literal ? (static_cast<std::uint32_t>(lw.colour) << 8) | lw.tones[static_cast<std::size_t>(k)] : lw.index);
            words.push_back(lw);
        }
        // This also catches a last word that runs past the width.
        if (static_cast<int>(index.size()) != d.width) d.sound = false;
        d.rows.push_back(words);
        d.index.push_back(index);
    }
    return d;
}
