/*
 * Tests the stages that soften line and colour edges, from kernels and row accumulators up to
 * whole blend sets, and the gain for thick lines. Coverage is fixed-point, with 32768 as full. A
 * strip spreads runs sideways by a kernel into the current row of a ring, then sums down the ring
 * into an output row, so a steady pattern needs 2r + 1 rows to reach full coverage. BlendStripSet
 * joins this with palette colours and writes four 16-bit values per pixel.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "BlendStripSet.h"
#include "ColourCodes.h"
#include "LineKernels.h"
#include "OneBitLineMask.h"
#include "PaletteLookupTable.h"
#include "StripHashTable.h"

namespace {

TEST(LineKernels, SincTapsSumToFullCoverage) {
    const SincKernel narrow(0.6);
    EXPECT_EQ(narrow.radius(), 0);
    EXPECT_EQ(narrow.tap(0), 32768);
    EXPECT_EQ(SincKernel(-3).radius(), 0);
    for (double w : {1.5, 3.7, 10.0}) {
        const SincKernel k(w);
        EXPECT_EQ(k.radius(), static_cast<int>(w));
        const int sum = std::accumulate(k.taps(), k.taps() + k.size(), 0);
        // The sum may miss 32768 by up to one unit per tap, as rounding down would cause, but may
        // not exceed it. A width of 3.7 has radius 3 and 7 taps, so 32761 to 32768 passes.
        EXPECT_LE(32768 - sum, k.size()) << w;
        EXPECT_GE(32768 - sum, 0) << w;
        for (int i = 0; i < k.radius(); ++i) EXPECT_EQ(k.tap(i), k.tap(k.size() - 1 - i));
        EXPECT_GT(k.tap(k.radius()), k.tap(0));
    }
}

TEST(LineKernels, ScaledCopiesAndBoxSums) {
    const SincKernel k(3.7);
    const ScaledKernelTable t(k);
    for (int i = 0; i < k.size(); ++i) {
        EXPECT_EQ(t.copy(255)[i], k.tap(i));
        EXPECT_EQ(t.copy(0)[i], 0);
        // The grey becomes a scale first, 128 * 32768 / 255 = 16448, and then multiplies the tap:
        // a tap of 1000 gives 501.
        EXPECT_EQ(t.copy(128)[i], k.tap(i) * (128u * 32768u / 255u) >> 15);
    }
    BoxKernelCache boxes(k);
    const int r = k.radius();
    // A run of one pixel adds the kernel itself; a run of 2r adds its sums.
    for (int i = 0; i < k.size(); ++i) EXPECT_EQ(boxes.box(1)[i], k.tap(i));
    const std::uint16_t* b = boxes.box(2 * r);
    EXPECT_EQ(b[0], k.tap(0));
    // Entry 2r sums the last 2r taps, which by symmetry equals the total less either end tap.
    EXPECT_EQ(b[2 * r], std::accumulate(k.taps(), k.taps() + k.size(), 0) - k.tap(2 * r));
    EXPECT_EQ(boxes.box(99), boxes.box(2 * r));  // lengths are limited to 2r
}

TEST(RowAccumulator, RangesGrowAndGapsAreZeroed) {
    RowAccumulator row(12);
    const std::uint16_t v[3] = {1, 2, 3};
    row.add(2, v, 3);
    row.add_constant(3, 10, 1);
    row.add(8, v, 2);
    EXPECT_EQ(row.lo(), 2);
    EXPECT_EQ(row.hi(), 10);
    // Column 3 holds 2 + 10. Columns 5 to 7 were never added to, yet lie between lo and hi once
    // column 8 is, so they must read 0.
    const int want[] = {1, 12, 3, 0, 0, 0, 1, 2};
    for (int x = 2; x < 10; ++x) EXPECT_EQ(row.at(x), want[x - 2]) << x;
    RowAccumulator half(12);
    half.scale_from(row, 16384);
    EXPECT_EQ(half.at(3), 6);
    EXPECT_EQ(half.lo(), 2);
    row.clear();
    half.scale_from(row, 16384);
    EXPECT_TRUE(half.empty());
}

TEST(ColourStrip, FullRunConvolvesToFullCoverage) {
    const SincKernel k(2.5);
    BoxKernelCache boxes(k);
    ColourStrip strip(9, k, 40);
    // The same wide run on every row of the ring: inside, coverage is full.
    for (int i = 0; i < k.size(); ++i) {
        strip.advance();
        strip.add_constant_run(10, 20, boxes);
    }
    strip.vertical_convolution();
    const RowAccumulator& out = strip.output();
    // The run covers columns 10 to 29 and the radius is 2, so the output reaches from 8 to 31; hi
    // is one past the end.
    EXPECT_EQ(out.lo(), 8);
    EXPECT_EQ(out.hi(), 32);
    EXPECT_NEAR(out.at(20), 32768, 2 * k.size());
    EXPECT_LT(out.at(9), out.at(11));
    EXPECT_NEAR(out.at(9) + out.at(10), out.at(20), 40);  // ramps meet as a step
    // A short run takes its own box kernel and is clipped to the row.
    ColourStrip edge(9, k, 40);
    // Columns -1 to 1 widened by 2 would reach from -3 to 3; clipping leaves 0 to 3.
    edge.add_constant_run(-1, 3, boxes);
    EXPECT_EQ(edge.current().lo(), 0);
    EXPECT_EQ(edge.current().hi(), 4);
    const std::uint8_t greys[2] = {255, 0};
    const ScaledKernelTable table(k);
    ColourStrip grey(9, k, 40);
    grey.add_grey_run(5, greys, 2, nullptr, table);
    EXPECT_EQ(grey.current().at(5), k.tap(k.radius()));
    // The grey of 0 adds no coverage but still widens the range by its kernel, to 6 + 2 + 1 = 9.
    EXPECT_EQ(grey.current().hi(), 5 + 1 + k.radius() + 1);
}

TEST(StripHashTable, ProbesUpwardAndReportsAFullTable) {
    EXPECT_EQ(StripHashTable::hash(0), 0);
    // Shifts bind tighter than ^, so this is 0x24 ^ 0 ^ 0x123 ^ 0x1230 = 0x1337, and the mask
    // leaves slot 0x37.
    EXPECT_EQ(StripHashTable::hash(0x123), (0x123 >> 3 ^ 0x123 >> 9 ^ 0x123 ^ 0x123 << 4) & 255);
    const SincKernel k(0);
    // The table is handed bare pointers and reads codes through them, so this vector keeps the
    // strips alive.
    std::vector<std::unique_ptr<ColourStrip>> strips;
    StripHashTable table;
    // 0 and 256 share a slot: the second lands in the next one.
    int twin = 1;
    while (StripHashTable::hash(twin) != StripHashTable::hash(0)) ++twin;
    strips.push_back(std::make_unique<ColourStrip>(0, k, 1));
    strips.push_back(std::make_unique<ColourStrip>(twin, k, 1));
    for (auto& s : strips) ASSERT_TRUE(table.insert(s.get()));
    EXPECT_EQ(table.find(0), strips[0].get());
    EXPECT_EQ(table.find(twin), strips[1].get());
    EXPECT_EQ(table.find(5), nullptr);
    for (int c = 1000; table.count() < 256; ++c) {
        strips.push_back(std::make_unique<ColourStrip>(c, k, 1));
        ASSERT_TRUE(table.insert(strips.back().get()));
    }
    ColourStrip extra(7, k, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(table.insert(&extra));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Table full.\n"), std::string::npos);
    EXPECT_EQ(table.find(7), nullptr);  // every slot probed, none empty
}

TEST(OneBitLineMask, UnionRemovalAndClip) {
    // bounds lists spans as start and exclusive end, flattened in rising order. Touching spans
    // merge, as 0-4 and 4-8 do; removing 2-3 from 0-8 splits it; an empty span such as 3-3 adds
    // nothing.
    struct Case {
        std::vector<std::array<int, 3>> ops;  // a, b, set (2 = clip)
        std::vector<int> want;
    };
    const Case cases[] = {
        {{{0, 4, 1}, {4, 8, 1}}, {0, 8}},
        {{{0, 8, 1}, {2, 3, 0}}, {0, 2, 3, 8}},
        {{{5, 6, 1}, {0, 2, 1}, {9, 12, 1}}, {0, 2, 5, 6, 9, 12}},
        {{{0, 2, 1}, {5, 6, 1}, {1, 5, 1}}, {0, 6}},
        {{{0, 4, 1}, {6, 10, 1}, {2, 8, 2}}, {2, 4, 6, 8}},
        {{{0, 4, 1}, {0, 4, 0}}, {}},
        {{{3, 3, 1}}, {}},
    };
    for (const Case& c : cases) {
        OneBitLineMask m;
        for (const auto& op : c.ops) {
            if (op[2] == 2) m.clip(op[0], op[1]);
            else m.add(op[0], op[1], op[2] == 1);
        }
        EXPECT_EQ(m.bounds(), c.want);
    }
    LineMaskRing ring(2);
    ring.current().add(0, 1);
    ring.advance();
    ring.advance();
    EXPECT_EQ(ring.oldest().pair_count(), 1);  // r rows behind the current one
    // The row that comes up next must be empty, whatever an earlier turn of the ring left behind.
    ring.advance();
    EXPECT_EQ(ring.current().pair_count(), 0);
}

// Model 1 holds red at index 1 and blue at index 2, so codes 0x101 and 0x102 name them. palette
// and models are declared before table because members are initialised in that order and the table
// uses both.
class BlendStrips : public ::testing::Test {
protected:
    void SetUp() override {
        models->set(0, system_pal_template());
        models->set(1, &model);
        palette.add_attribute_raw(1, VisualAttribute(QORColour(1, 0, 0)));
        palette.add_attribute_raw(2, VisualAttribute(QORColour(0, 0, 1)));
        table.add_palette(&palette, false);
    }
    PalTemplate model;
    PalPalette palette{nullptr, &model};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
};

TEST_F(BlendStrips, TwoColoursRampAcrossTheirBoundary) {
    const SincKernel k(3);
    BlendStripSet set(k, table, 20);
    const std::uint16_t* out = nullptr;
    // Radius 3 needs 7 rows to fill the window, so the output kept from the last of these 8 rows
    // has full vertical coverage.
    for (int row = 0; row < 2 * k.radius() + 2; ++row) {
        set.advance();
        set.add_span(0, 10, 0x101);
        set.add_span(10, 10, 0x102);
        out = set.make_output_row();
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(set.output_mask().bounds(), (std::vector<int>{0, 20}));
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[19 * 4 + 2], 65535);
    for (int x = 1; x < 20; ++x) {
        EXPECT_LE(out[x * 4], out[(x - 1) * 4]) << x;
        EXPECT_GE(out[x * 4 + 2], out[(x - 1) * 4 + 2]) << x;
        EXPECT_NEAR(out[x * 4 + 3], 65535, 8) << x;
    }
    EXPECT_GT(out[9 * 4], 0);
    EXPECT_GT(out[9 * 4 + 2], 0);
}

TEST_F(BlendStrips, TransparentPaintLowersAlpha) {
    const SincKernel k(2);
    BlendStripSet set(k, table, 10);
    const std::uint16_t* out = nullptr;
    for (int row = 0; row < 6; ++row) {
        set.advance();
        set.add_span(0, 5, 0x101);
        set.add_span(5, 5, SysTransparent);
        out = set.make_output_row();
    }
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[3], 65535);
    // Column 4 borders the transparent side and is partly covered; column 9 is five columns from
    // the paint, beyond the radius of 2.
    EXPECT_LT(out[4 * 4 + 3], 65535);
    EXPECT_GT(out[4 * 4 + 3], 0);
    EXPECT_EQ(out[9 * 4 + 3], 0);
}

TEST_F(BlendStrips, AFullTableNeverMultipliesStrips) {
    const SincKernel k(0.5);
    BlendStripSet set(k, table, 300);
    set.advance();
    testing::internal::CaptureStderr();
    for (int c = 0; c < 257; ++c) set.add_span(c, 1, 0x200 + c);
    for (int i = 0; i < 10; ++i) set.add_span(290 + i, 1, 0x200 + 256);
    const std::string said = testing::internal::GetCapturedStderr();
    // The 257th colour finds no free slot, yet its strip must be kept and found again: the ten
    // later spans add neither a strip nor a second message.
    EXPECT_EQ(set.strip_count(), 257);
    const auto first = said.find("Table full.\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(said.find("Table full.\n", first + 1), std::string::npos);
}

TEST(ThickLineGain, WidthAndSharpness) {
    struct Case {
        double width, sharpness;
        std::uint32_t gain;
    };
    // These gains fit width to the power 1 + sharpness, times 32768, with widths below 1 counted
    // as 1.
    const Case cases[] = {{3, 1, 9 * 32768}, {3, 0, 3 * 32768}, {0.5, 1, 32768}, {1, 0.5, 32768}};
    for (const Case& c : cases) {
        const ThickLineGain g(c.width, c.sharpness);
        EXPECT_EQ(g.gain(), c.gain) << c.width << " " << c.sharpness;
        if (c.gain == 32768) {
            EXPECT_EQ(g.alpha(16384, 255), 127);  // coverage kept
        }
    }
    const ThickLineGain g(3, 0);
    EXPECT_EQ(g.threshold(), 32768u / 3);
    EXPECT_EQ(g.alpha(32768 / 3, 200), 200);
    EXPECT_EQ(g.alpha(4096, 255), (((4096u * 3 * 32768) >> 15) & 65535) * 255 >> 15);
    // The gain is 10000 times, so coverage 2 gives 20000, and 20000 * 255 >> 15 = 155. Coverage 3
    // reaches the threshold, 32768 / 10000 rounded down, and gets the full alpha.
    EXPECT_EQ(ThickLineGain(100, 1).alpha(2, 255), 155);
    EXPECT_EQ(ThickLineGain(100, 1).alpha(3, 255), 255);
}

}  // namespace
