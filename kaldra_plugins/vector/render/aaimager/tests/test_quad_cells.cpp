// The quadrilateral scanners cell by cell: per-pixel sample counts of small
// quads (their edge cells through the mask tables, the chains' masks ANDed
// where they meet), and the mask row's walk across a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AAScanners.h"
#include "CellGeometry.h"
#include "ImagerTestSupport.h"
#include "MaskRow.h"

using namespace imager_test;

namespace {

// The samples of an opaque white quad over a clear pixel: alpha is n * 65535 / 64, truncated.
int samples(const Frame& f, int x, int y) { return static_cast<int>(std::lround(f.at(x, y).alpha * 64.0 / 65535.0)); }

std::vector<std::string> sample_grid(const Frame& f) {
    std::vector<std::string> g;
    for (int y = 0; y < f.height; ++y) {
        std::string s;
        for (int x = 0; x < f.width; ++x) {
            char b[8];
            snprintf(b, sizeof b, "%3d", samples(f, x, y));
            s += b;
        }
        g.push_back(s);
    }
    return g;
}

TEST(AAQuadCells, SampleCountsFollowTheEdgeCells) {
    struct Case {
        const char* name;
        int kind;
        std::vector<Vector2> corners;
        int w, h;
        std::vector<std::string> counts;
    } cases[] = {
        // Corners a quarter, edges half, the middle whole.
        {"axis-aligned", kFlatQuad, rect(1.5, 1.5, 3.5, 3.5), 5, 5,
         {"  0  0  0  0  0", "  0 16 32 16  0", "  0 32 64 32  0", "  0 16 32 16  0", "  0  0  0  0  0"}},
        // Diagonals through the sample grid, which sits towards the top left:
        // falling edges on the right keep their diagonal samples, the left
        // chain's inverted cells lose theirs.
        {"diamond", kFlatQuad, {Vector2(2, 0), Vector2(4, 2), Vector2(2, 4), Vector2(0, 2)}, 4, 4,
         {"  0 28 36  0", " 28 64 64 36", " 28 64 64 36", "  0 28 36  0"}},
        {"rotated", kFlatQuad, {Vector2(1.3, 0.4), Vector2(4.6, 1.7), Vector2(3.9, 3.5), Vector2(0.6, 2.2)}, 5, 4,
         {"  0 25  9  0  0", "  8 63 64 47 16", "  6 35 60 64 19", "  0  0  2 21  1"}},
        // A quarter pixel wide: both chains in one column, their masks ANDed.
        {"narrow", kFlatQuad, rect(1.25, 0.5, 1.5, 2.5), 3, 3, {"  0  8  0", "  0 16  0", "  0  8  0"}},
        {"narrow slanted", kFlatQuad, {Vector2(1.1, 0.2), Vector2(1.4, 0.2), Vector2(2.9, 3.8), Vector2(2.6, 3.8)}, 4, 4,
         {"  0 15  0  0", "  0 19  2  0", "  0  1 16  0", "  0  0 16  0"}},
        {"sub-pixel", kFlatQuad, {Vector2(1.2, 1.25), Vector2(1.7, 1.3), Vector2(1.6, 1.7), Vector2(1.25, 1.6)}, 3, 3,
         {"  0  0  0", "  0 10  0", "  0  0  0"}},
        // Starting above the image: the chains begin on the edges that cross row 0.
        {"above the image", kFlatQuad, {Vector2(1.5, -3.0), Vector2(3.5, 0.5), Vector2(2.5, 2.5), Vector2(0.5, 1.5)}, 4, 3,
         {" 18 64 64 25", " 18 60 62  6", "  0  4 18  0"}},
        // Shading changes the colour, not the cells.
        {"shaded", kShadedQuad, {Vector2(2, 0), Vector2(4, 2), Vector2(2, 4), Vector2(0, 2)}, 4, 4,
         {"  0 28 36  0", " 28 64 64 36", " 28 64 64 36", "  0 28 36  0"}},
    };
    for (const Case& c : cases) {
        const ColourValue white(1, 1, 1), black(0, 0, 0);
        const ColourValue cs[4] = {white, black, white, black};
        const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
        Frame f = render(c.w, c.h, true, true, [&](ImagerDriver& d) {
            d.add_primitive(new QuadPrimitive(c.kind, c.corners.data(), cs, os));
        });
        EXPECT_EQ(sample_grid(f), c.counts) << c.name;
    }
}

TEST(AAQuadCells, LongNearlyHorizontalEdgeIsLevelledFirst) {
    // The top edge runs from y 10.93 to 11.02 over 200 pixels; levelled at
    // 10.93, row 10 keeps its bottom sample row to the right end.
    const std::vector<Vector2> c = {Vector2(10, 10.93), Vector2(210, 11.02), Vector2(210, 13), Vector2(10, 13)};
    Frame f = render(220, 14, true, true, [&](ImagerDriver& d) { d.add_primitive(flat_quad(c)); });
    for (int x : {11, 100, 205}) {
        EXPECT_EQ(samples(f, x, 10), 8) << x;
        EXPECT_EQ(samples(f, x, 11), 64) << x;
    }
    // Short edges are left as they are.
    const std::vector<Vector2> s = {Vector2(10, 10.93), Vector2(60, 11.02), Vector2(60, 13), Vector2(10, 13)};
    Frame g = render(70, 14, true, true, [&](ImagerDriver& d) { d.add_primitive(flat_quad(s)); });
    EXPECT_EQ(samples(g, 11, 10), 8);
    EXPECT_EQ(samples(g, 58, 10), 0);
}

TEST(AAQuadCells, QuadWithinOneRowShadesCornerToCorner) {
    const Vector2 c[4] = {Vector2(0.2, 2.1), Vector2(7.8, 2.2), Vector2(7.7, 2.8), Vector2(0.3, 2.7)};
    const ColourValue cs[4] = {ColourValue(1, 0, 0), ColourValue(0, 0, 1), ColourValue(0, 0, 1), ColourValue(1, 0, 0)};
    const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
    Frame f = render(8, 4, true, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kShadedQuad, c, cs, os)); });
    for (int x = 1; x < 7; ++x) {
        const double t = (x + 0.5 - 0.2) / 7.6;
        EXPECT_EQ(f.at(x, 2).red, RGBAPixel16::from_unit(1 - t)) << x;
        EXPECT_EQ(f.at(x, 2).blue, RGBAPixel16::from_unit(t)) << x;
    }
}

TEST(AAQuadCells, ShadedQuadAboveTheImageShadesRowZeroAtItsCentre) {
    // Black at y = -4 to white at y = 4: row 0's centre line (y = 0.5) lies 4.5 / 8 of the way down.
    const Vector2 c[4] = {Vector2(0, -4), Vector2(4, -4), Vector2(4, 4), Vector2(0, 4)};
    const ColourValue black(0, 0, 0), white(1, 1, 1);
    const ColourValue cs[4] = {black, black, white, white};
    const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
    Frame f = render(4, 4, true, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kShadedQuad, c, cs, os)); });
    for (int y = 0; y < 4; ++y) EXPECT_EQ(f.at(1, y).red, RGBAPixel16::from_unit((y + 4.5) / 8)) << y;
}

TEST(AAQuadCells, BoundaryTurningUpwardsEndsTheQuad) {
    // Chain 1 runs down to (5, 3), then up to (4, 1): the row it turns in and all below stay empty.
    const std::vector<Vector2> c = {Vector2(1, 0), Vector2(5, 3), Vector2(4, 1), Vector2(0, 4)};
    Frame f = render(6, 6, true, true, [&](ImagerDriver& d) { d.add_primitive(flat_quad(c)); });
    for (int y = 0; y < 6; ++y) {
        int row = 0;
        for (int x = 0; x < 6; ++x) row += samples(f, x, y);
        EXPECT_EQ(row > 0, y < 2) << y;
    }
}

TEST(AAQuadCells, RowsBelowTheBottomCornerStayEmpty) {
    // The scanner stops on the row of the bottom corner and cuts nothing from
    // the edges beyond it: a stroke's sliver within one row, two of its
    // corners one point, whose edges extended reach the row below.
    const std::vector<Vector2> c = {Vector2(10.4570897018039, 6.98697043005109), Vector2(10.4532209748743, 6.9898645307336),
                                    Vector2(10.4532209748743, 6.9898645307336), Vector2(10.4493446634206, 6.99274846490925)};
    Frame f = render(16, 12, true, true, [&](ImagerDriver& d) { d.add_primitive(flat_quad(c)); });
    for (int y = 7; y < 12; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(samples(f, x, y), 0) << x << "," << y;
}

TEST(AAQuadCells, TopCornerRoundingIntoTheNextRowStartsThere) {
    // The imager steps the quad from the row its top corner's y lies in; that
    // corner's fixed point lies in the next row, which the quad starts on as
    // one whose corner lies at the fixed point: the first row produces nothing
    // and leaves nothing behind.
    for (int kind : {kFlatQuad, kShadedQuad}) {
        auto frame = [&](double top) {
            const Vector2 c[4] = {Vector2(4.3, top), Vector2(8.6, 4.2), Vector2(5.1, 7.7), Vector2(1.2, 5.4)};
            const ColourValue cs[4] = {ColourValue(1, 1, 1), ColourValue(1, 1, 1), ColourValue(1, 1, 1), ColourValue(1, 1, 1)};
            const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
            return render(10, 9, true, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kind, c, cs, os)); });
        };
        EXPECT_EQ(sample_grid(frame(1.999)), sample_grid(frame(2.0))) << kind;
    }
}

// Rows a quad's two chains cross whole in up to eight columns each go
// straight to the imager; with short rows off, a shaded quad takes every row
// through the mask row. The two give the same pixels: stroke-like bands
// leaning either way, steep and shallow, one pixel wide to several, off the
// left and right of the image, alone and laid over one another; flat in one
// colour (against the shaded quad in that colour) and shaded from four,
// opaque and translucent, over 16-bit and 8-bit rows.
TEST(AAQuadCells, ShortRowsMatchTheMaskRow) {
    struct Case {
        const char* name;
        std::vector<Vector2> corners;
    } cases[] = {
        {"upright", {Vector2(3.3, 0.6), Vector2(7.8, 0.6), Vector2(7.8, 9.4), Vector2(3.3, 9.4)}},
        {"leaning right", {Vector2(2.2, 0.3), Vector2(5.1, 0.9), Vector2(8.7, 9.6), Vector2(5.8, 9.0)}},
        {"leaning left", {Vector2(8.6, 0.2), Vector2(11.4, 1.1), Vector2(6.1, 9.7), Vector2(3.3, 8.8)}},
        // Chains in neighbouring columns, or touching, with no run between.
        {"thin", {Vector2(4.1, 0.4), Vector2(5.3, 0.5), Vector2(7.9, 9.5), Vector2(6.7, 9.4)}},
        {"sliver", {Vector2(5.05, 0.1), Vector2(5.55, 0.1), Vector2(5.95, 9.9), Vector2(5.45, 9.9)}},
        // Twisted: below the middle chain 1 lies left of chain 0, and covers nothing.
        {"twisted", {Vector2(2.3, 0.4), Vector2(8.6, 0.5), Vector2(2.7, 9.6), Vector2(8.2, 9.5)}},
        // Edges stepping into a third column a row, a cell between the ends,
        // either way, and a thin band's chains sharing such columns.
        {"two columns a row", {Vector2(0.4, 0.2), Vector2(3.4, 0.2), Vector2(13.0, 5.9), Vector2(10.0, 5.9)}},
        {"two columns a row, left", {Vector2(10.6, 0.3), Vector2(13.6, 0.3), Vector2(4.0, 6.1), Vector2(1.0, 6.1)}},
        {"thin, two columns a row", {Vector2(1.1, 0.4), Vector2(2.0, 0.4), Vector2(11.9, 6.3), Vector2(11.0, 6.3)}},
        // Edges stepping three or more columns a row, cells between the ends
        // traced, either way, and a thin band's chains sharing such columns.
        {"three columns a row", {Vector2(0.3, 0.6), Vector2(4.1, 0.4), Vector2(13.5, 4.1), Vector2(9.7, 4.3)}},
        {"shallow", {Vector2(0.5, 2.2), Vector2(13.5, 5.1), Vector2(12.8, 8.4), Vector2(-0.2, 5.5)}},
        {"five columns a row", {Vector2(0.2, 0.3), Vector2(2.6, 0.3), Vector2(13.8, 2.6), Vector2(11.4, 2.6)}},
        {"five columns a row, left", {Vector2(11.4, 0.3), Vector2(13.8, 0.3), Vector2(2.6, 2.6), Vector2(0.2, 2.6)}},
        {"thin, five columns a row", {Vector2(0.3, 0.5), Vector2(1.4, 0.5), Vector2(13.6, 3.1), Vector2(12.5, 3.1)}},
        // Edges stepping more than eight columns a row: through the mask row either way.
        {"eleven columns a row", {Vector2(-12.3, 0.4), Vector2(-8.1, 0.4), Vector2(26.2, 3.7), Vector2(22.0, 3.7)}},
        {"off the left", {Vector2(-3.7, 0.5), Vector2(1.6, 1.0), Vector2(2.9, 9.5), Vector2(-2.4, 9.0)}},
        {"right edge in column 0", {Vector2(-4.5, 0.5), Vector2(0.2, 0.8), Vector2(0.9, 9.5), Vector2(-3.8, 9.2)}},
        {"off the right", {Vector2(11.2, 0.3), Vector2(17.9, 1.4), Vector2(16.1, 9.2), Vector2(9.4, 8.1)}},
        {"off both sides", {Vector2(-1.6, 0.7), Vector2(15.3, 0.2), Vector2(15.9, 9.3), Vector2(-1.1, 9.8)}},
    };
    const ColourValue red(0.9, 0.3, 0.1), green(0.2, 0.8, 0.3), blue(0.1, 0.2, 0.9), grey(0.5, 0.5, 0.5);
    struct Shading {
        int kind;
        ColourValue colours[4];
        double opacity_step;  // opacity falling from corner to corner
    } shadings[] = {{kFlatQuad, {red, red, red, red}, 0.0}, {kShadedQuad, {red, green, blue, grey}, 0.15}};
    struct ShortRows {
        explicit ShortRows(bool on) { set_aa_quad_short_rows(on); }
        ~ShortRows() { set_aa_quad_short_rows(true); }
    };
    for (const Shading& shading : shadings)
        for (double opacity : {1.0, 0.6})
            for (bool sixteen : {true, false}) {
                const double d = opacity < 1 ? shading.opacity_step : 0.0;
                const OpacityValue os[4] = {OpacityValue(opacity), OpacityValue(opacity - d), OpacityValue(opacity - 2 * d),
                                            OpacityValue(opacity - 3 * d)};
                auto frame = [&](int kind, bool short_rows, const Case* only) {
                    const ShortRows set(short_rows);
                    return render(14, 10, true, sixteen, [&](ImagerDriver& d) {
                        for (const Case& c : cases)
                            if (!only || only == &c)
                                d.add_primitive(new QuadPrimitive(kind, c.corners.data(), shading.colours, os));
                    });
                };
                // Each alone, then all laid over one another.
                std::vector<const Case*> runs = {nullptr};
                for (const Case& c : cases) runs.push_back(&c);
                for (const Case* only : runs) {
                    const Frame fast = frame(shading.kind, true, only), general = frame(kShadedQuad, false, only);
                    for (int y = 0; y < fast.height; ++y)
                        for (int x = 0; x < fast.width; ++x) {
                            const RGBAPixel16 a = fast.at(x, y), b = general.at(x, y);
                            EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha)
                                << (only ? only->name : "all") << " kind " << shading.kind << " at " << x << "," << y
                                << " opacity " << opacity << " sixteen " << sixteen;
                        }
                }
            }
}

// A shaded row whose chains lie less than a pixel apart takes chain 0's
// colour at its centre line throughout: slivers red on the left, blue on the
// right, give the pixels of the red flat quad; upright and leaning across
// columns, opaque and translucent.
TEST(AAQuadCells, NarrowShadedRowsTakeTheLeftChainsColour) {
    const std::vector<Vector2> slivers[] = {
        {Vector2(2.2, 0.3), Vector2(2.7, 0.3), Vector2(2.7, 5.6), Vector2(2.2, 5.6)},
        {Vector2(1.1, 0.4), Vector2(1.6, 0.5), Vector2(5.9, 5.5), Vector2(5.4, 5.4)},
        {Vector2(6.3, 0.2), Vector2(6.9, 0.2), Vector2(3.8, 5.7), Vector2(3.2, 5.7)},
    };
    const ColourValue red(0.9, 0.2, 0.1), blue(0.1, 0.3, 0.8);
    for (double opacity : {1.0, 0.7})
        for (const auto& c : slivers) {
            const OpacityValue os[4] = {OpacityValue(opacity), OpacityValue(opacity), OpacityValue(opacity),
                                        OpacityValue(opacity)};
            auto frame = [&](int kind, const ColourValue (&cs)[4]) {
                return render(8, 6, true, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kind, c.data(), cs, os)); });
            };
            // Corners 0 and 3 start chain 0 (the left one).
            const ColourValue shaded[4] = {red, blue, blue, red}, flat[4] = {red, red, red, red};
            const Frame a = frame(kShadedQuad, shaded), b = frame(kFlatQuad, flat);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const RGBAPixel16 p = a.at(x, y), q = b.at(x, y);
                    EXPECT_TRUE(p.red == q.red && p.green == q.green && p.blue == q.blue && p.alpha == q.alpha)
                        << c[0].x << " at " << x << "," << y << " opacity " << opacity;
                }
        }
}

// One chain's cell: a vertical edge crossing the cell at x = entry / 256.
EdgeCell vertical_at(int e) {
    EdgeCell c;
    c.kind = 1;
    c.entry = c.exit = e;
    return c;
}

constexpr CoverageMask kLeftHalf = 0xF0F0F0F0F0F0F0F0ull, kLeftQuarter = 0xC0C0C0C0C0C0C0C0ull;

TEST(AAQuadCells, MaskRowWalksLeftChainGapAndRightChain) {
    struct Store {
        int chain, x, entry;
    };
    const CoverageMask R = ~kLeftHalf, L = kLeftQuarter, F = kFullMask;
    struct Case {
        const char* name;
        std::vector<Store> stores;
        std::vector<std::pair<int, CoverageMask>> walk;  // column, mask (F between the chains)
    } cases[] = {
        {"apart", {{0, 1, 128}, {0, 2, 128}, {1, 5, 64}}, {{1, R}, {2, R}, {3, F}, {4, F}, {5, L}}},
        {"touching", {{0, 1, 128}, {1, 2, 64}}, {{1, R}, {2, L}}},
        {"overlapping", {{0, 1, 128}, {0, 2, 128}, {1, 2, 64}, {1, 3, 64}}, {{1, R}, {2, R & L}, {3, L}}},
        {"one column", {{0, 2, 128}, {1, 2, 64}}, {{2, R & L}}},
        // A second cell in a column ANDs; a skipped column limits nothing.
        {"anded and gap", {{0, 1, 128}, {0, 1, 64}, {0, 3, 128}, {1, 4, 64}}, {{1, R & ~L}, {2, F}, {3, R}, {4, L}}},
        // Chain 1 reaching left of chain 0, and chain 0 reaching right of chain 1.
        {"right chain further left", {{0, 2, 128}, {0, 3, 128}, {1, 1, 64}, {1, 3, 64}}, {{2, R}, {3, R & L}}},
        {"left chain further right", {{0, 1, 128}, {0, 4, 128}, {1, 2, 64}}, {{1, R}, {2, L}}},
        // Off the image: the range moves, the columns are not walked.
        {"clipped", {{0, -3, 128}, {0, -2, 128}, {1, 7, 64}, {1, 9, 64}}, {{0, F}, {1, F}, {2, F}, {3, F}, {4, F}, {5, F}}},
    };
    for (const Case& c : cases) {
        MaskRow row(6);
        row.reset();
        for (const Store& s : c.stores) row.store(s.chain, s.x, vertical_at(s.entry));
        std::vector<std::pair<int, CoverageMask>> walked, emitted;
        row.start_at(0);
        do {
            if (row.position() >= row.width()) break;
            CoverageMask m;
            const bool full = row.current(m);
            walked.emplace_back(row.position(), full ? F : m);
            EXPECT_EQ(full, m == F && row.position() > row.last(0) && row.position() < row.first(1)) << c.name;
        } while (row.advance());
        // The run between the chains comes first; each stretch lies within the partials' range.
        row.emit(
            [&](int lo, int hi, auto&& stretches) {
                stretches([&](int x0, int x1, auto&& mask_of) {
                    EXPECT_TRUE(lo <= x0 && x1 <= hi) << c.name;
                    for (int x = x0; x <= x1; ++x) emitted.emplace_back(x, mask_of(x));
                });
            },
            [&](int x0, int x1) {
                EXPECT_TRUE(emitted.empty()) << c.name;
                for (int x = x0; x < x1; ++x) emitted.emplace_back(x, F);
            });
        std::sort(emitted.begin(), emitted.end());
        EXPECT_EQ(walked, c.walk) << c.name;
        EXPECT_EQ(emitted, c.walk) << c.name;
    }
}

// A crossing into the next column, which the trace takes inline, one into
// the column after, which it takes without stepping the cell between, and
// ones over more columns, whose range the trace widens once for all its
// cells, leave the mask row as the cells of trace_row_within stored one by
// one do: either way, end cells of every kind (side-to-side ones turned to
// the direction), onto an empty chain and onto one with cells in, beside or
// away from its columns, at and off the image's edges (the cells between in
// columns -1..width or beyond), on either chain.
TEST(AAQuadCells, NeighbouringTraceMatchesTheGeneralTrace) {
    const EdgeCell ends[] = {{0, 40, 200}, {1, 30, 220}, {2, 250, 10}, {3, 20, 90},
                             {4, 100, 30}, {5, 70, 160}, {6, 180, 240}, {3, 256, 0}};
    struct Before {
        int x, entry;  // a vertical cell stored first
    };
    const std::vector<std::vector<Before>> befores = {{}, {{3, 128}}, {{2, 64}, {3, 200}}, {{4, 90}}, {{0, 50}}, {{6, 100}, {7, 30}}};
    const int width = 7;
    for (int k : {0, 1})
        for (int c0 : {-3, -1, 0, 2, 3, 5, 6, 7})
            for (int c1 : {c0 - 4, c0 - 2, c0 - 1, c0 + 1, c0 + 2, c0 + 3, c0 + 6})
                for (const auto& before : befores)
                    for (const EdgeCell& e0 : ends)
                        for (const EdgeCell& e1 : ends) {
                            MaskRow cells(width), general(width), inline_row(width);
                            for (MaskRow* row : {&cells, &general, &inline_row}) {
                                row->reset();
                                for (const Before& b : before) row->store(k, b.x, vertical_at(b.entry));
                            }
                            trace_row_within<true>(c0, e0, c1, e1, -1, width,
                                                   [&](int x, const EdgeCell& e) { cells.store(k, x, e); });
                            general.trace(k, c0, e0, c1, e1);
                            inline_row.trace_inline(k, c0, e0, c1, e1);
                            const std::string where = "chain " + std::to_string(k) + " " + std::to_string(c0) + " to " +
                                                      std::to_string(c1) + " after " + std::to_string(before.size()) +
                                                      " cells, ends " + std::to_string(e0.kind) + "," + std::to_string(e1.kind);
                            for (const MaskRow* row : {&general, &inline_row}) {
                                ASSERT_FALSE(row->empty(k)) << where;
                                ASSERT_EQ(row->first(k), cells.first(k)) << where;
                                ASSERT_EQ(row->last(k), cells.last(k)) << where;
                                for (int x = std::max(cells.first(k), 0); x <= std::min(cells.last(k), width - 1); ++x)
                                    ASSERT_EQ(row->chain_mask(k, x), cells.chain_mask(k, x)) << where << " at " << x;
                            }
                        }
}

// The whole rows' cell_span without branches gives cell_span's columns,
// least first: runs either way and level, ending or starting on column
// boundaries or a unit off them, left of column 0 and far out.
TEST(AAQuadCells, CellRangeMatchesCellSpan) {
    const int xs[] = {0, 1, 255, 256, 257, 511, 512, 513, -1, -255, -256, -257, -512, 1000, 4095,
                      4096, 268435456, -268435456, 2147483647, -2147483647 - 1};
    for (int x0 : xs)
        for (int x1 : xs) {
            int c0, c1, lo, hi;
            cell_span(x0, x1, c0, c1);
            cell_range(x0, x1, lo, hi);
            EXPECT_EQ(lo, std::min(c0, c1)) << x0 << " to " << x1;
            EXPECT_EQ(hi, std::max(c0, c1)) << x0 << " to " << x1;
        }
}

// A crossing tested within its cell rounds without copying its sign, as the
// general rounding rounds it: just above -0.5 and up to 0 (either zero),
// about each half, the largest value below one half, and near 256.5 (no
// NaN: neither rounding takes one, the cast of it being undefined).
TEST(AAQuadCells, RoundAboveHalfMatchesRoundInRange) {
    const double below_half = 0.49999999999999994;
    const double values[] = {std::nextafter(-0.5, 0.0), -0.49, -0.25, -1e-300, -0.0, 0.0, 1e-300, 0.25, below_half, 0.5,
                             std::nextafter(0.5, 1.0), 1.0 - 1e-16, 1.0, 1.5, 2.5, 127.5, 128.49999999999997,
                             255.5, 256.0, 256.49999999999994, std::nextafter(256.5, 0.0), 4e6 + 0.5};
    for (double v : values) EXPECT_EQ(round_above_half(v), round_in_range(v)) << v;
}

// Two chains' crossings stepped and rounded at once step and round as each
// alone: sums about the halves of either sign (the largest value below one
// half among them), both zeros, and far out to the quads' limit, each in
// both places and stepped from either side.
TEST(AAQuadCells, CrossingPairStepsAsEachCrossing) {
    const double below_half = 0.49999999999999994, far = 268435456.0;
    std::vector<double> sums = {0.0, -0.0, below_half, -below_half, far, -far, far - 0.5, 0.5 - far};
    for (double h : {0.5, 1.5, 2.5, 255.5, 1e6 + 0.5})
        for (double v : {std::nextafter(h, 0.0), h, std::nextafter(h, 1e300)}) {
            sums.push_back(v);
            sums.push_back(-v);
        }
    for (size_t i = 0; i < sums.size(); ++i)
        for (double from : {0.0, 3.25, -1000.75}) {
            const double s0 = sums[i], s1 = sums[sums.size() - 1 - i];
            double x[2] = {from, -from}, dx[2] = {s0 - from, s1 + from};
            int out[2];
            step_round_pair(x, dx, out);
            const double e0 = from + (s0 - from), e1 = -from + (s1 + from);
            EXPECT_EQ(x[0], e0) << s0;
            EXPECT_EQ(x[1], e1) << s1;
            EXPECT_EQ(out[0], round_in_range(e0)) << s0 << " from " << from;
            EXPECT_EQ(out[1], round_in_range(e1)) << s1 << " from " << -from;
        }
}

// A quad's corners held and made fixed point two coordinates at a time are
// std::clamp's and the NaN-tested round_in_range's of each: NaN, the
// infinities, both zeros, at and past the limit, about the halves of a
// fixed-point unit (the largest value below one half among them) and
// scattered values, each in both places of a point.
TEST(AAQuadCells, PointsHoldAndRoundAsEachCoordinate) {
    struct Point {
        double x, y;
    };
    struct Fixed {
        int x, y;
    };
    const double limit = 1 << 20, unit = 1.0 / 256;
    std::vector<double> values = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, 0.0, -0.0, limit, -limit,
                                  std::nextafter(limit, 0.0), std::nextafter(limit, 2 * limit), -limit - 1, limit + 1,
                                  0.49999999999999994 * unit, -0.49999999999999994 * unit};
    for (double h : {0.5, 1.5, 2.5, 127.5, 1e5 + 0.5})
        for (double sign : {1.0, -1.0})
            for (double v : {std::nextafter(h, 0.0), h, std::nextafter(h, 1e300)}) values.push_back(sign * v * unit);
    for (int i = 0; i < 200; ++i) values.push_back(std::fmod(i * 7919.123456789, 3.0 * limit) - 1.5 * limit);
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b)); };
    auto fixed = [](double v) { return v == v ? round_in_range(v * 256.0) : 0; };
    for (size_t i = 0; i < values.size(); ++i) {
        const Point p{values[i], values[values.size() - 1 - i]};
        Point held;
        clamp_point(p, limit, held);
        EXPECT_TRUE(same(held.x, std::clamp(p.x, -limit, limit))) << p.x;
        EXPECT_TRUE(same(held.y, std::clamp(p.y, -limit, limit))) << p.y;
        Fixed f;
        fixed_point(held, f);
        EXPECT_EQ(f.x, fixed(held.x)) << held.x;
        EXPECT_EQ(f.y, fixed(held.y)) << held.y;
    }
}

// The shaded quads' colour two channels at a time is from_doubles' of the
// same sums: inside, on and past both ends of the unit range, about the
// largest value below 65535, NaN and the infinities, in every channel.
TEST(AAQuadCells, ShadeMatchesFromDoubles) {
    const double inf = std::numeric_limits<double>::infinity(), top = 65535.0 / 65536.0;
    const double values[] = {0.0, -0.0, 1e-300, 1e-9, 0.25, 0.5, 0.7071, std::nextafter(top, 0.0), top,
                             std::nextafter(top, 1.0), std::nextafter(1.0, 0.0), 1.0, 1.0000001, 7.5, -1e-300,
                             -0.3, -5.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf};
    const int n = static_cast<int>(sizeof values / sizeof values[0]);
    for (int i = 0; i < n; ++i)
        for (double step : {0.0, 0.001, -0.02, 0.3})
            for (double u : {0.0, 0.5, 3.5, -2.5, 1e6}) {
                const double base[4] = {values[i], values[(i + 3) % n], values[(i + 7) % n], values[(i + 11) % n]};
                const double steps[4] = {step, -step, 2 * step, step / 3};
                const RGBAPixel16 got = shade_at(base, steps, u);
                // The terms red, blue, green, alpha.
                const RGBAPixel16 want = RGBAPixel16::from_doubles(base[0] + steps[0] * u, base[2] + steps[2] * u,
                                                                   base[1] + steps[1] * u, base[3] + steps[3] * u);
                EXPECT_TRUE(got == want) << i << " step " << step << " u " << u << ": " << got.red << "," << got.green
                                         << "," << got.blue << "," << got.alpha << " for " << want.red << ","
                                         << want.green << "," << want.blue << "," << want.alpha;
            }
}

}  // namespace
