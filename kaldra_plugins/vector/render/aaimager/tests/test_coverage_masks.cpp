#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "CapturedStderr.h"
#include "CellGeometry.h"
#include "CoverageMasks.h"

namespace {

// Sample (column c, sub-row r) of a mask.
bool sample(CoverageMask m, int c, int r) { return (m >> (8 * r + 7 - c)) & 1; }

TEST(CoverageMasks, TableMasksOfKnownEdges) {
    // A vertical edge through the middle keeps the left four columns.
    EXPECT_EQ(amask_lookup(EdgeCell{1, 128, 128}), 0xF0F0F0F0F0F0F0F0ull);
    // The diagonal from the top-left to the bottom-right corner keeps the samples below it.
    const CoverageMask lower = amask_lookup(EdgeCell{3, 0, 256});
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(sample(lower, c, r), r >= c) << c << "," << r;
    // The degenerate corners.
    EXPECT_EQ(amask_lookup(EdgeCell{0, 0, 0}), 0u);
    EXPECT_EQ(amask_lookup(EdgeCell{2, 256, 0}), kFullMask);
    EXPECT_EQ(amask_lookup(EdgeCell{5, 256, 0}), 0u);
    EXPECT_EQ(amask_lookup(EdgeCell{6, 256, 256}), kFullMask);
}

TEST(CoverageMasks, SubRowsOfCells) {
    struct Case {
        EdgeCell cell;
        uint8_t byte;
    } cases[] = {
        {{3, 0, 256}, 0xFF}, {{3, 100, 120}, 0x08}, {{1, 10, 200}, 0xFF},
        {{0, 100, 100}, 0x07},  // exit at y 100/256: sub-rows 0..2
        {{5, 200, 40}, 0xC0},   // enters the left side at 200/256: sub-rows 6..7
        {{4, 250, 250}, 0x00},  // starts below the last sample row
    };
    for (const Case& c : cases) EXPECT_EQ(subline_mask(c.cell), c.byte) << c.cell.kind << " " << c.cell.entry;
    // Every pair, ends outside 0..7 included, against the bits set one by one.
    for (int first = -2; first <= 9; ++first)
        for (int last = -2; last <= 9; ++last) {
            unsigned want = 0;
            for (int k = std::max(first, 0); k <= std::min(last, 7); ++k) want |= 1u << k;
            EXPECT_EQ(subline_range(first, last), want) << first << ".." << last;
        }
}

// The non-zero line takes a crossing as changing each sub-row it crosses from
// the row's first sample right of the edge to the pixel's right side: every
// such row of every cell's mask is a run ending there (or empty).
TEST(CoverageMasks, CrossedSubRowsRightOfTheEdgeRunToTheRightSide) {
    for (int kind = 0; kind < 7; ++kind)
        for (int entry = 0; entry <= 256; entry += 4)
            for (int exit = 0; exit <= 256; exit += 4) {
                const EdgeCell cell{kind, entry, exit};
                const CoverageMask right = ~amask_lookup(cell) & row_expansion(subline_mask(cell));
                for (int r = 0; r < 8; ++r) {
                    const unsigned row = (right >> (8 * r)) & 0xFF;
                    // A run down to the lowest bit (the last column), when one more makes a power of two.
                    ASSERT_EQ(row & (row + 1), 0u) << kind << " " << entry << " " << exit << " sub-row " << r;
                }
            }
}

// The masks taken together from one place of the tables are those of the
// two lookups, for every kind and every entry and exit, in range and beyond.
TEST(CoverageMasks, CellMasksAreTheLookupsTogether) {
    for (int kind = 0; kind < 7; ++kind)
        for (int entry = -300; entry <= 600; ++entry)
            for (int exit = -300; exit <= 600; exit += 7) {
                const EdgeCell cell{kind, entry, exit};
                uint8_t rows = 0;
                const CoverageMask left = cell_masks(cell, rows);
                ASSERT_EQ(left, amask_lookup(cell)) << kind << " " << entry << " " << exit;
                ASSERT_EQ(rows, subline_mask(cell)) << kind << " " << entry << " " << exit;
            }
}

TEST(CoverageMasks, BadKindIsAMaskError) {
    CoverageMask m = 1;
    std::string err = stderr_of([&] { m = amask_lookup(EdgeCell{7, 0, 0}); });
    EXPECT_EQ(m, 0u);
    EXPECT_NE(err.find("Mask error\n"), std::string::npos);
    uint8_t b = 1;
    err = stderr_of([&] { b = subline_mask(EdgeCell{-1, 0, 0}); });
    EXPECT_EQ(b, 0);
    EXPECT_NE(err.find("Mask error\n"), std::string::npos);
}

TEST(CoverageMasks, RowExpansionAndCount) {
    EXPECT_EQ(row_expansion(0x01), 0xFFull);
    EXPECT_EQ(row_expansion(0x81), 0xFF000000000000FFull);
    EXPECT_EQ(coverage_count(row_expansion(0x0F) & 0xF0F0F0F0F0F0F0F0ull), 16);
}

TEST(CellGeometry, ClassifiesCrossings) {
    struct Case {
        int px, py, qx, qy;  // 1/256 pixel
        bool side_first;
        EdgeCell expect;
    } cases[] = {
        // vertical through the middle of cell (0, 0)
        {128, -256, 128, 512, true, {1, 128, 128}},
        // horizontal at a quarter
        {-256, 64, 512, 64, true, {3, 64, 64}},
        // falling diagonal corner to corner
        {0, 0, 256, 256, true, {3, 0, 256}},
        // rising to the right: right side is higher
        {0, 256, 256, 0, true, {4, 0, 256}},
        // steep, within the top and bottom
        {64, 0, 192, 256, false, {1, 64, 192}},
    };
    for (const Case& c : cases) {
        EdgeCell e;
        const CellLine l(c.px, c.py, c.qx, c.qy);
        ASSERT_TRUE(c.side_first ? classify_side_first(l, 0, 0, e) : classify_top_first(l, 0, 0, e));
        EXPECT_EQ(e.kind, c.expect.kind);
        EXPECT_EQ(e.entry, c.expect.entry);
        EXPECT_EQ(e.exit, c.expect.exit);
    }
    EdgeCell e;
    EXPECT_FALSE(classify_side_first(CellLine(600, 0, 600, 256), 0, 0, e));  // misses the cell
    EXPECT_FALSE(classify_side_first(CellLine(5, 5, 5, 5), 0, 0, e));        // no line at all
}

// A run's two end cells classified together give what each gives alone:
// neighbouring columns either way and columns apart, for lines steep and
// shallow, through cell corners, level and upright, and no line at all, over
// the rows they cross and beside them, with the bottom crossing given or not.
TEST(CellGeometry, PairClassifiesAsEachEndAlone) {
    std::vector<std::array<int, 4>> lines = {
        {0, 0, 256, 256}, {512, 0, 0, 512}, {100, -300, 130, 900}, {-300, 40, 900, 70}, {64, 0, 192, 256},
        {256, 0, 768, 256}, {128, -256, 128, 512}, {-256, 64, 512, 64}, {5, 5, 5, 5}, {700, 10, -500, 600},
        // Level and upright on a cell's side, which a slanted line's crossings would miss.
        {256, -100, 256, 700}, {-100, 512, 700, 512}};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> u(-400, 1200);
    for (int i = 0; i < 60; ++i) lines.push_back({u(rng), u(rng), u(rng), u(rng)});
    auto text = [](bool ok, const EdgeCell& e) {
        return ok ? std::to_string(e.kind) + ":" + std::to_string(e.entry) + "," + std::to_string(e.exit) : std::string("-");
    };
    for (const auto& p : lines) {
        const CellLine l(p[0], p[1], p[2], p[3]);
        for (int r = -2; r <= 5; ++r)
            for (int c0 = -2; c0 <= 5; ++c0) {
                // The inline form of one cell, as the quad scanners ask it.
                EdgeCell s, t;
                const bool oks = classify_side_first(l, r, c0, s);
                EXPECT_EQ(text(classify_side_first_inline(l, r, c0, t), t), text(oks, s))
                    << p[0] << "," << p[1] << " to " << p[2] << "," << p[3] << " row " << r << " column " << c0 << " inline";
                for (int c1 = c0 - 3; c1 <= c0 + 3; ++c1) {
                    EdgeCell a0, a1;
                    const bool ok0 = classify_side_first(l, r, c0, a0), ok1 = c0 == c1 || classify_side_first(l, r, c1, a1);
                    const std::string want = text(ok0 && ok1, a0) + " " + (c0 == c1 ? "" : text(ok0 && ok1, a1));
                    for (bool given : {false, true}) {
                        EdgeCell b0, b1;
                        const bool ok = given ? classify_side_first_pair(l, r, c0, c1, l.horizontal ? 0.0 : l.x_at(r + 1.0), b0, b1)
                                              : classify_side_first_pair(l, r, c0, c1, b0, b1);
                        EXPECT_EQ(text(ok, b0) + " " + (c0 == c1 ? "" : text(ok, b1)), want)
                            << p[0] << "," << p[1] << " to " << p[2] << "," << p[3] << " row " << r << " columns " << c0
                            << ", " << c1 << (given ? " bottom given" : "");
                    }
                }
            }
    }
}

TEST(CellGeometry, RoundingIsHalfAwayFromZeroAsLround) {
    // Halves and their neighbours one step either side, over the magnitudes
    // the crossings take, and the largest double below one half (which an
    // added 0.5 would carry to 1).
    std::vector<double> values = {0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 0.5, -0.5,
                                  2147483646.5, -2147483647.5, -2147483647.9};
    for (double k = 0; k < 2e9; k = k * 3 + 1)
        for (double h : {k + 0.5, k + 1.5, -k - 0.5})
            for (double v : {std::nextafter(h, -1e300), h, std::nextafter(h, 1e300)}) values.push_back(v);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3e5, 3e5);
    for (int i = 0; i < 2000; ++i) values.push_back(u(rng));
    for (double v : values) {
        EXPECT_EQ(round_in_range(v), std::lround(v)) << v;
        EXPECT_EQ(round_fixed(v), std::lround(v)) << v;
    }
    EXPECT_EQ(round_fixed(1e12), INT_MAX);
    EXPECT_EQ(round_fixed(-1e12), INT_MIN);
    EXPECT_EQ(round_fixed(std::nan("")), 0);
}

TEST(CellGeometry, CrossingsOnTheRoundingBoundariesClassifyAsRounded) {
    // Lines crossing a side of cell (0, 0) (left, right, top, bottom) exactly
    // where a crossing rounds outwards: half a unit (1/512 pixel) either side
    // of each end of the side, the line level or steep, either way: each
    // result from the side-first and the top-first classification, four
    // lines to a position.
    const std::vector<std::string> want = {
        "2:1,128 2:1,128", "- -", "1:0,2 1:0,2", "- -",
        "3:1,129 3:1,129", "0:1,1 0:1,1", "5:1,2 1:0,2", "0:0,1 0:0,1",
        "5:256,1 5:256,1", "4:128,256 4:128,256", "5:256,0 5:256,0", "0:2,256 1:2,0",
        "- -", "6:129,1 6:129,1", "- -", "1:2,0 1:2,0",
        "- -", "0:255,128 0:255,128", "- -", "1:256,254 1:256,254",
        "2:255,1 2:255,1", "4:1,129 4:1,129", "2:256,1 2:256,1", "6:1,254 1:256,254",
        "3:128,256 3:128,256", "6:256,255 6:256,255", "2:254,256 1:254,256", "6:256,256 6:256,256",
        "5:129,255 5:129,255", "- -", "1:254,256 1:254,256", "- -",
        "5:1,128 5:1,128", "- -", "3:0,2 3:0,2", "- -",
        "1:1,129 1:1,129", "0:1,1 0:1,1", "3:0,2 3:0,2", "0:1,0 0:1,0",
        "2:256,1 2:256,1", "1:256,128 1:256,128", "2:256,0 2:256,0", "4:0,2 4:0,2",
        "- -", "6:1,129 6:1,129", "- -", "4:0,2 4:0,2",
        "- -", "0:128,255 0:128,255", "- -", "4:254,256 4:254,256",
        "5:255,1 5:255,1", "1:129,1 1:129,1", "5:256,1 5:256,1", "4:254,256 4:254,256",
        "1:128,256 1:128,256", "6:255,256 6:255,256", "3:254,256 3:254,256", "6:256,256 6:256,256",
        "2:129,255 2:129,255", "- -", "3:254,256 3:254,256", "- -",
    };
    std::vector<std::string> got;
    for (int side = 0; side < 4; ++side)
        for (int b2 : {-1, 1, 511, 513})  // twice the crossing position, in 1/256 pixel
            for (int d : {1, -1, 301, -301}) {
                // Points a unit either side of the side, across it.
                const int s = side & 1 ? 256 : 0, p = (b2 - d) / 2, q = (b2 + d) / 2;
                const CellLine l = side < 2 ? CellLine(s - 1, p, s + 1, q) : CellLine(p, s - 1, q, s + 1);
                std::string r;
                for (bool side_first : {true, false}) {
                    EdgeCell e;
                    const bool ok = side_first ? classify_side_first(l, 0, 0, e) : classify_top_first(l, 0, 0, e);
                    r += ok ? std::to_string(e.kind) + ":" + std::to_string(e.entry) + "," + std::to_string(e.exit) : "-";
                    if (side_first) r += " ";
                }
                got.push_back(r);
            }
    EXPECT_EQ(got, want);
}

TEST(CellGeometry, CellSpanOwnsBoundariesTowardsTheRun) {
    int c0, c1;
    cell_span(256, 512, c0, c1);  // right, ending on a boundary: its cell is on the left
    EXPECT_EQ(c0, 1);
    EXPECT_EQ(c1, 1);
    cell_span(512, 256, c0, c1);  // left, starting on a boundary
    EXPECT_EQ(c0, 1);
    EXPECT_EQ(c1, 1);
    cell_span(-10, 300, c0, c1);
    EXPECT_EQ(c0, -1);
    EXPECT_EQ(c1, 1);
}

TEST(CellGeometry, TraceStepsHeightsAcrossTheRow) {
    std::vector<std::pair<int, EdgeCell>> got;
    trace_row(0, EdgeCell{2, 0, 64}, 4, EdgeCell{5, 192, 256}, [&](int x, const EdgeCell& c) { got.push_back({x, c}); });
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].second.kind, 3);
    EXPECT_EQ(got[1].second.entry, 64);
    EXPECT_EQ(got[1].second.exit, 107);  // 64 + 128/3
    EXPECT_EQ(got[3].second.exit, 192);
    got.clear();
    // Moving left, a side-to-side end cell turns into kind 4.
    trace_row(3, EdgeCell{3, 10, 20}, 1, EdgeCell{6, 30, 100}, [&](int x, const EdgeCell& c) { got.push_back({x, c}); });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second.kind, 4);
    EXPECT_EQ(got[0].second.entry, 20);
    EXPECT_EQ(got[1].first, 2);
    EXPECT_EQ(got[1].second.kind, 4);
}

// The quad scanners' traces, whose end heights lie within the cell, round
// the heights between without the sign: the same cells as the general trace.
TEST(CellGeometry, InCellTraceMatchesTheGeneralOne) {
    const int heights[] = {0, 1, 7, 64, 127, 128, 129, 200, 255, 256};
    for (int exit0 : heights)
        for (int entry1 : heights)
            for (int apart = 2; apart <= 12; ++apart)
                for (int dir : {1, -1}) {
                    const int c0 = 5, c1 = c0 + dir * apart;
                    std::vector<std::pair<int, EdgeCell>> general, in_cell;
                    auto into = [](auto& v) { return [&v](int x, const EdgeCell& c) { v.push_back({x, c}); }; };
                    trace_between(c0, exit0, c1, entry1, 3, -100, 100, into(general));
                    trace_between<true>(c0, exit0, c1, entry1, 3, -100, 100, into(in_cell));
                    ASSERT_EQ(in_cell.size(), general.size());
                    for (size_t i = 0; i < general.size(); ++i) {
                        EXPECT_EQ(in_cell[i].first, general[i].first);
                        EXPECT_EQ(in_cell[i].second.entry, general[i].second.entry)
                            << exit0 << " to " << entry1 << ", " << apart * dir << " columns, cell " << i;
                        EXPECT_EQ(in_cell[i].second.exit, general[i].second.exit)
                            << exit0 << " to " << entry1 << ", " << apart * dir << " columns, cell " << i;
                    }
                }
}

}  // namespace
