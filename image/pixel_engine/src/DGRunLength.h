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
// Four words a store where there are four.
inline void fill32(uint8_t* p, int n, uint32_t v) {
    const uint32_t four[4] = {v, v, v, v};
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(p + 4 * static_cast<intptr_t>(i), four, 16);
    for (; i < n; ++i) store32(p + 4 * static_cast<intptr_t>(i), v);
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
    // The 256 entries from `high` (a multiple of 256) when all are visible, else null.
    const uint32_t* block(uint32_t high) const {
        return high != 0 && high + 255u < count_ ? table_ + high : nullptr;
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
// runs of the source columns [start, limit) in order (each column once), and
// literal(column, n, word, bytes, k) for the n visible columns of a DG_RUNS_LINE
// literal word from its column k on (column k's index is the word's own for
// k == 0, else its high bits with bytes[k - 1]). Returns the first column the
// stream did not reach: limit, or less when the stream is malformed (a run of
// length 0, a run cut by the end of the block).
template <bool Line, class Emit, class Literal>
inline int decode_row(const uint8_t* block, size_t size, size_t offset, int start, int limit, Emit&& emit,
                      Literal&& literal) {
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
                const int64_t first = std::max<int64_t>(t, start), end = std::min<int64_t>(t + n, limit);
                if (first < end)
                    literal(static_cast<int>(first), static_cast<int>(end - first), w, block + pos + 4,
                            static_cast<int>(first - t));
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

// Calls f(i, index) for the n columns of a DG_RUNS_LINE literal word from its
// column k0 on.
template <class F>
inline void each_of_literal(uint32_t w, const uint8_t* extra, int k0, int n, F&& f) {
    const uint32_t high = w & kLineHighIndexMask;
    for (int i = 0; i < n; ++i) {
        const int k = k0 + i;
        f(i, k == 0 ? (w & kLineIndexMask) : (high | extra[k - 1]));
    }
}

// decode_row with each column of a literal word emitted on its own.
template <bool Line, class Emit>
inline int decode_row(const uint8_t* block, size_t size, size_t offset, int start, int limit, Emit&& emit) {
    const auto each = [&](int column, int n, uint32_t w, const uint8_t* extra, int k0) {
        each_of_literal(w, extra, k0, n, [&](int i, uint32_t index) { emit(column + i, 1, index); });
    };
    return decode_row<Line>(block, size, offset, start, limit, emit, each);
}

}  // namespace dg_runs
