/*
 * Builds, at compile time, tables that turn a cell's kind, entry and exit into an 8 by 8 coverage
 * mask and its sublines. The error functions report a bad cell and return no coverage.
 */
#include "CoverageMasks.h"

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/aaimager/src/CoverageMasks";

// Sets the samples on the left of a downward edge, with i and j in sixteenths of a cell and the
// leftmost sample in a row's high bit. For kind 1 with i = j = 8 the test is x <= 8, so samples
// 0.5 to 6.5 pass and each row is 0xF0.
constexpr CoverageMask half_plane(int kind, int i, int j) {
    double a = 0, b = 0, c0 = 0;
    switch (kind) {
        case 0: a = -j; b = -i; c0 = i * j; break;
        case 1: a = -16; b = j - i; c0 = 16 * i; break;
        case 2: a = -j; b = 16 - i; c0 = i * j; break;
        case 3: a = i - j; b = 16; c0 = -16 * i; break;
        case 4: a = i - j; b = -16; c0 = 16 * j; break;
        case 5: a = i - 16; b = j; c0 = -i * j; break;
        default: a = i - 16; b = j - 16; c0 = 256 - i * j; break;
    }
    CoverageMask m = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const double x = 2 * c + 0.5, y = 2 * r + 0.5;
            if (a * x + b * y + c0 >= 0) m |= CoverageMask{1} << (8 * r + 7 - c);
        }
    return m;
}

constexpr coverage_tables::Tables make_tables() {
    using coverage_tables::cell_at;
    coverage_tables::Tables t{};
    for (int kind = 0; kind < 7; ++kind)
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j) t.amask[cell_at(kind, i, j)] = half_plane(kind, i, j);
    // In these four cells the edge shrinks to a corner and a, b and c0 are all 0, so half_plane
    // sets every sample. A left corner must give none, a right corner all.
    t.amask[cell_at(0, 0, 0)] = 0;
    t.amask[cell_at(2, 16, 0)] = kFullMask;
    t.amask[cell_at(5, 16, 0)] = 0;
    t.amask[cell_at(6, 16, 16)] = kFullMask;
    // A cell at the first entry and exit of its sixteenths stands for them all.
    for (int kind = 0; kind < 7; ++kind)
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j)
                t.sublines[cell_at(kind, i, j)] = subline_mask(EdgeCell{kind, 16 * i, 16 * j});
    for (int kind = 0; kind < 7; ++kind) t.kind_at[kind] = static_cast<uint16_t>(cell_at(kind, 0, 0));
    for (int e = 0; e <= 256; ++e) t.entry_at[e] = static_cast<uint16_t>(cell_at(0, e >> 4, 0));
    for (int v = 0; v < 256; ++v) {
        // Bit k widens to the whole of mask row k: v = 5 gives 0xFF00FF.
        CoverageMask m = 0;
        for (int k = 0; k < 8; ++k)
            if (v & (1 << k)) m |= CoverageMask{0xFF} << (8 * k);
        t.expansion[v] = m;
    }
    return t;
}

}  // namespace

namespace coverage_tables {
constexpr Tables kTables = make_tables();

CoverageMask mask_error() {
    program_error_stream(kSource, 66) << "Mask error\n";
    return 0;
}

uint8_t subline_error() {
    program_error_stream(kSource, 100) << "Mask error\n";
    return 0;
}
}  // namespace coverage_tables

