// Builders of run-length raster blocks for the tests, in the layout the drawing
// renderer produces: a row table of byte offsets, the colour table's byte offset
// at index height, the row streams, and the colour table (word 0 the number of
// words with bit 31 set for BGRA order, then the colours of indices 1 and up).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DGImage.h"

namespace rlt {

// DG_RUNS_LINE words.
inline uint32_t line_fill(uint32_t n, uint32_t index) { return 0x80000000u | (n << 19) | index; }

// A literal run: the first index whole, the others sharing its bits 8 to 18
// and stored as bytes, padded to whole words.
inline std::vector<uint32_t> line_literal(const std::vector<uint32_t>& indices) {
    const uint32_t n = static_cast<uint32_t>(indices.size());
    std::vector<uint32_t> words{(n << 19) | indices[0]};
    std::vector<uint8_t> bytes;
    for (size_t k = 1; k < indices.size(); ++k) bytes.push_back(static_cast<uint8_t>(indices[k]));
    while (bytes.size() % 4) bytes.push_back(0xEE);  // padding, never read
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t w;
        std::memcpy(&w, bytes.data() + i, 4);
        words.push_back(w);
    }
    return words;
}

// DG_RUNS_FILL words.
inline uint32_t fill_run(uint32_t n, uint32_t index) { return (n << 16) | index; }

struct Block {
    std::vector<std::vector<uint32_t>> rows;  // the run words of each memory row
    std::vector<uint32_t> colours;            // indices 1 and up
    bool bgra = false;

    // The block's words; `table_offset_bias` moves the stored table offset (to damage it).
    std::vector<uint32_t> words(int64_t table_offset_bias = 0) const {
        const size_t h = rows.size();
        std::vector<uint32_t> w(h + 1);
        for (size_t r = 0; r < h; ++r) {
            w[r] = static_cast<uint32_t>(w.size() * 4);
            w.insert(w.end(), rows[r].begin(), rows[r].end());
        }
        w[h] = static_cast<uint32_t>(int64_t(w.size()) * 4 + table_offset_bias);
        w.push_back(static_cast<uint32_t>(colours.size() + 1) | (bgra ? 0x80000000u : 0u));
        w.insert(w.end(), colours.begin(), colours.end());
        return w;
    }
};

// A run-length image over its own copy of a block (exactly its size, so that
// ASan sees any read past it).
struct RunImage {
    std::unique_ptr<uint32_t[]> memory;
    std::unique_ptr<DGImage> image;
    size_t words = 0;

    RunImage(int type, int width, int height, const std::vector<uint32_t>& block) {
        words = block.size();
        memory.reset(new uint32_t[words ? words : 1]);
        if (words) std::memcpy(memory.get(), block.data(), words * 4);
        image = std::make_unique<DGImage>(type, memory.get(), width, height);
        image->record().size_bytes = static_cast<int64_t>(words * 4);
    }
    uint32_t* table(int height) { return memory.get() + memory[height] / 4; }
};

// Random premultiplied colour words (R low), alpha at least 1.
inline uint32_t premultiplied_word(uint32_t random) {
    const uint32_t a = 1 + random % 255;
    const uint32_t r = (random >> 8) % (a + 1), g = (random >> 16) % (a + 1), b = (random >> 24) % (a + 1);
    return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace rlt
