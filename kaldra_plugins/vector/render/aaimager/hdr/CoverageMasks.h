// Coverage masks of the anti-aliased imager: 64 samples on an 8x8 grid per
// pixel, byte k of the 64-bit value holding sub-row k (k = 0 at the top) with
// column 0 in its most significant bit, so the low and high 32-bit halves are
// sub-rows 0-3 and 4-7. EdgeCell says how one straight edge crosses one pixel;
// the tables here turn a cell into the samples on its smaller-x side.
#pragma once
#include <cstddef>
#include <cstdint>

using CoverageMask = uint64_t;
constexpr CoverageMask kFullMask = ~CoverageMask{0};

// kind 0..6 (top-left, top-bottom, top-right, left-right, right-left,
// left-bottom, right-bottom); entry and exit in 1/256 pixel, 0..256.
struct EdgeCell {
    int kind = 0;
    int entry = 0;
    int exit = 0;
};

namespace coverage_tables {
// Built by the compiler and read-only: at a fixed place, so that every lookup
// is one load (a reference to them would be loaded first).
// The place of [kind][entry / 16][exit / 16] in the tables of cells, in rows
// of kRow places (17 used): a row is a shift, not a multiplication, in every
// lookup, and the place reckoned in size_t from unsigned parts, needing no
// extension before the load.
constexpr unsigned kRow = 32;
constexpr std::size_t cell_at(std::size_t kind, std::size_t i, std::size_t j) { return kind * (17 * kRow) + i * kRow + j; }
struct Tables {
    // At cell_at.
    CoverageMask amask[7 * 17 * kRow];
    // [v]: the whole sub-rows named by the bits of v.
    CoverageMask expansion[256];
    // At cell_at: subline_mask of the cells there, which depends on no more
    // (its sub-rows are the halves of those sixteenths).
    uint8_t sublines[7 * 17 * kRow];
    // cell_at(kind, 0, 0) and cell_at(0, entry / 16, 0) for entry 0..256:
    // cell_masks' place in two loads instead of two multiplications.
    uint16_t kind_at[7];
    uint16_t entry_at[257];
};
extern const Tables kTables;
CoverageMask mask_error();
uint8_t subline_error();
// Positions outside 0..256 (never made by the scanners) are held to the table:
// off the straight path, which every edge cell takes.
inline int index_of(int v) {
    if (__builtin_expect(static_cast<unsigned>(v) <= 256u, 1)) return v >> 4;
    return v < 0 ? 0 : 16;
}
}  // namespace coverage_tables

// The table mask of a cell; a kind outside 0..6 reports "Mask error\n" and is empty.
inline CoverageMask amask_lookup(const EdgeCell& cell) {
    using namespace coverage_tables;
    if (static_cast<unsigned>(cell.kind) > 6) return mask_error();
    return kTables.amask[cell_at(cell.kind, index_of(cell.entry), index_of(cell.exit))];
}
// The table mask of a cell of kind 0..6 whose entry and exit lie in
// sixteenths i and j (0..16) of the side.
inline CoverageMask amask_at(unsigned kind, unsigned i, unsigned j) {
    using namespace coverage_tables;
    return kTables.amask[cell_at(kind, i, j)];
}
// amask_lookup of a cell whose kind is 0..6 and whose entry and exit are
// known to lie in 0..256: no holding to the table.
inline CoverageMask amask_in_range(const EdgeCell& cell) {
    return amask_at(static_cast<unsigned>(cell.kind), static_cast<unsigned>(cell.entry) >> 4,
                    static_cast<unsigned>(cell.exit) >> 4);
}
// amask_lookup and subline_mask (as rows) of a cell of kind 0..6, from one
// place of the tables: the fill lines take both for every edge cell.
inline CoverageMask cell_masks(const EdgeCell& cell, uint8_t& rows) {
    using namespace coverage_tables;
    const unsigned e = static_cast<unsigned>(cell.entry);
    // The entry held to 0..256 as index_of holds it, off the straight path.
    const unsigned held = __builtin_expect(e <= 256u, 1) ? e : (cell.entry < 0 ? 0u : 256u);
    const unsigned at = unsigned{kTables.kind_at[cell.kind]} + kTables.entry_at[held] + index_of(cell.exit);
    rows = kTables.sublines[at];
    return kTables.amask[at];
}
// Bits first..last (0 when last < first), both held to 0..7.
constexpr uint8_t subline_range(int first, int last) {
    if (first < 0) first = 0;
    if (last > 7) last = 7;
    if (first > 7 || last < 0 || last < first) return 0;
    return static_cast<uint8_t>((2u << last) - (1u << first));
}
// The sub-rows an edge spans inside a cell; "Mask error\n" and 0 for a bad kind.
// Inline, as the next two: every edge cell of a fill goes through them.
constexpr uint8_t subline_mask(const EdgeCell& cell) {
    switch (cell.kind) {
        case 0:
        case 2: {
            const int r = (cell.exit - 16) >> 5;
            return r < 0 ? 0 : subline_range(0, r);
        }
        case 1:
            return 255;
        case 3:
        case 4: {
            const int r0 = (cell.entry + 16) >> 5, r1 = (cell.exit - 16) >> 5;
            if (r0 >= 8 || r1 < 0) return 0;
            return subline_range(r0, r1);
        }
        case 5:
        case 6: {
            const int r0 = (cell.entry + 16) >> 5;
            return r0 >= 8 ? 0 : subline_range(r0, 7);
        }
        default:
            return coverage_tables::subline_error();
    }
}
// The mask of the whole sub-rows named by the bits of v.
inline CoverageMask row_expansion(uint8_t v) { return coverage_tables::kTables.expansion[v]; }
// The set samples (0 to 64), counted in parallel within the word.
inline int coverage_count(CoverageMask m) {
    m = m - ((m >> 1) & 0x5555555555555555ull);
    m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((m * 0x0101010101010101ull) >> 56);
}
