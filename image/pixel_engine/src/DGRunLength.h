// Bounded readers of the run-length rasters DG_RUNS_LINE and DG_RUNS_FILL: the
// row streams of a data block (row table of byte offsets, colour-table offset at
// index height, 32-bit run words) decoded into runs of one colour index over a
// window of source columns. Every read is checked against the block's size, so
// a damaged block ends a row early instead of reading outside it; the rest of
// such a row counts as transparent.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DGImageRecord.h"
#include "DGSampling.h"

namespace dg_runs {

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void fill32(uint8_t* p, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) store32(p + 4 * static_cast<intptr_t>(i), v);
}

// Word layouts.
constexpr uint32_t kLineFill = 0x80000000u;  // DG_RUNS_LINE: a fill run (else literal)
constexpr int kLineLengthShift = 19;
constexpr uint32_t kLineLengthMask = 0xFFFu;
constexpr uint32_t kLineIndexMask = 0x7FFFFu;
constexpr uint32_t kLineHighIndexMask = 0x7FF00u;  // index bits a literal's bytes complete
constexpr uint32_t kTableSwapped = 0x80000000u;    // colour-table header: entries in BGRA order
constexpr uint32_t kTableCountMask = 0x7FFFFFFFu;

// The colour table of a raster: index 0 and indices the table does not hold are
// transparent.
class Colours {
public:
    Colours() = default;
    Colours(const uint32_t* table, size_t words) : table_(table) {
        if (table && words > 0) count_ = static_cast<uint32_t>(std::min<size_t>(table[0] & kTableCountMask, words));
        if (count_ == 0) count_ = 1;
    }
    // True with the colour word for a visible index.
    bool lookup(uint32_t index, uint32_t& colour) const {
        if (index - 1u >= count_ - 1u) return false;
        colour = table_[index];
        return true;
    }

private:
    const uint32_t* table_ = nullptr;
    uint32_t count_ = 1;
};

// The table of a raster brought into the wanted order (BGRA when `bgra`).
inline Colours ordered_colours(const DGImageRecord& record, bool bgra) {
    size_t words = 0;
    uint32_t* table = dg_run_colour_table(record, words);
    if (!table) return Colours();
    dg_swap_colour_table(table, words, bgra);
    return Colours(table, words);
}

// Byte offset of the stream of memory row `row`, or false when the row table
// does not hold it.
inline bool row_stream(const DGImageRecord& record, int row, size_t& offset) {
    if (!record.data || row < 0 || row >= record.height || record.size_bytes <= 0) return false;
    const int64_t at = int64_t(row) * 4;
    if (at + 4 > record.size_bytes) return false;
    offset = load32(record.data + at);
    return int64_t(offset) < record.size_bytes;
}

// Decodes one row stream from `offset`, calling emit(column, n, index) for the
// runs of the source columns [start, limit) in order (each column once). Returns
// the first column the stream did not reach: limit, or less when the stream is
// malformed (a run of length 0, a run cut by the end of the block).
template <bool Line, class Emit>
inline int decode_row(const uint8_t* block, size_t size, size_t offset, int start, int limit, Emit&& emit) {
    int64_t t = 0;
    size_t pos = offset;
    const auto run = [&](int64_t first, int64_t n, uint32_t index) {
        const int64_t a = std::max<int64_t>(first, start), b = std::min<int64_t>(first + n, limit);
        if (a < b) emit(static_cast<int>(a), static_cast<int>(b - a), index);
    };
    while (t < limit && pos <= size && size - pos >= 4) {
        const uint32_t w = load32(block + pos);
        if constexpr (Line) {
            const uint32_t n = (w >> kLineLengthShift) & kLineLengthMask;
            if (n == 0) break;
            if (w & kLineFill) {
                pos += 4;
                run(t, n, w & kLineIndexMask);
            } else {
                const size_t bytes = 4 + 4 * ((size_t(n) - 1 + 3) / 4);
                if (size - pos < bytes) break;
                const uint8_t* extra = block + pos + 4;
                const uint32_t high = w & kLineHighIndexMask;
                const int64_t first = std::max<int64_t>(t, start), end = std::min<int64_t>(t + n, limit);
                for (int64_t c = first; c < end; ++c) {
                    const int64_t k = c - t;
                    emit(static_cast<int>(c), 1, k == 0 ? (w & kLineIndexMask) : (high | extra[k - 1]));
                }
                pos += bytes;
            }
            t += n;
        } else {
            const uint32_t n = w >> 16;
            if (n == 0) break;
            pos += 4;
            run(t, n, w & 0xFFFFu);
            t += n;
        }
    }
    return static_cast<int>(std::min<int64_t>(t, limit));
}

}  // namespace dg_runs
