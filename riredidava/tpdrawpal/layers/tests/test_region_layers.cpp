/*
 * Checks how a RegionLayer of length-and-region runs is stored, read back and tied to its colour
 * map. The helpers prepare small maps and flatten a layer into pairs, so that a layer that was
 * read can be compared with literal runs or with the layer that was stored. Rectangles are given
 * as row end, row start, column start, column end, with the ends exclusive.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CodeIntArray.h"
#include "DrawRegionLColourMap.h"
#include "RegionLayer.h"
#include "StreamRoundTrip.h"
#include "region_writers.h"

namespace {

using namespace region_writers;

// A map holding regions 0 .. n - 1, each coloured with 10 + its number.
DrawRegionLColourMap* map_of(int n) {
    // The caller owns the result: some tests hold it in a unique_ptr, others hand it to a layer
    // with the owning flag set.
    auto* m = new DrawRegionLColourMap(0);
    for (int i = 0; i < n; ++i) m->add_new(IntRect(), 10 + i);
    return m;
}

std::vector<Pairs> pairs_of(const RegionLayer& l) {
    std::vector<Pairs> out;
    for (int y = 0; y < l.row_count(); ++y) {
        Pairs p;
        const RegionRow& r = l.row(y);
        // advance() serves as the end pointer, one past the last run, so the runs of a row must
        // lie next to each other in memory.
        for (const RegionRun* run = r.first(); run != r.advance(); ++run) p.emplace_back(run->length, run->region);
        out.push_back(p);
    }
    return out;
}

}  // namespace

TEST(RegionLayer, ReadRecomputesTheBoundsOfEveryRegionFromTheRuns) {
    std::unique_ptr<DrawRegionLColourMap> map(map_of(9));
    // No run uses region 0, so the rectangle given here must not make it count as present: its
    // colour goes from 10 to 255 in the read.
    map->set_bounds(0, IntRect(9, 0, 0, 9));
    for (bool binary : {false, true}) {
        const std::string bytes = raw_layer(binary, 4, 2, {2, 7, 2, 3, 4, 7}, map.get());
        if (binary) {
            EXPECT_NE(bytes.find(std::string("\x02\x07\x02\x03\x04\x07", 6)), std::string::npos);
        }
        auto back = roundtrip::read_object<RegionLayer>(bytes);
        ASSERT_TRUE(back.object);
        ASSERT_EQ(back.error, 0);
        const RegionLayer& l = *back.object;
        EXPECT_EQ(l.width(), 4);
        EXPECT_EQ(l.row_count(), 2);
        EXPECT_EQ(l.run_count(), 3);
        EXPECT_EQ(pairs_of(l), (std::vector<Pairs>{{{2, 7}, {2, 3}}, {{4, 7}}}));
        const DrawRegionLColourMap& m = *l.colour_map();
        EXPECT_TRUE(l.owns_colour_map());
        // Region 7 has columns 0 to 2 of row 0 and the whole of row 1, so rows 0 to 2 and columns
        // 0 to 4. Region 3 has only columns 2 to 4 of row 0.
        EXPECT_EQ(m.bounds_of(7), IntRect(2, 0, 0, 4));
        EXPECT_EQ(m.bounds_of(3), IntRect(1, 0, 2, 4));
        EXPECT_EQ(m.colour_of(7), 17);
        // Regions that no run holds stay in the map, marked absent.
        EXPECT_TRUE(m.exists(0));
        EXPECT_EQ(m.colour_of(0), 255);
        EXPECT_EQ(m.colour_of(5), 255);
    }
}

TEST(RegionLayer, RoundTripsRowsAndMapAndIgnoresRunsOfRegionsOutsideTheMap) {
    std::vector<std::unique_ptr<RegionRow>> rows;
    // The map holds just 0 and 1. The runs of 65535 and 40 must survive in the rows without adding
    // regions or moving next_region past 2.
    rows.push_back(owned_row(5, {{1, 0}, {3, 65535}, {1, 1}}));
    rows.push_back(owned_row(5, {{5, 1}}));
    rows.push_back(owned_row(5, {{2, 40}, {3, 0}}));
    RegionLayer layer(5, std::move(rows), map_of(2), true);
    EXPECT_EQ(layer.run_count(), 6);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<RegionLayer>(binary, &layer);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(pairs_of(*back.object), pairs_of(layer));
        const DrawRegionLColourMap& m = *back.object->colour_map();
        EXPECT_EQ(m.next_region(), 2);
        EXPECT_EQ(m.bounds_of(0), IntRect(3, 0, 0, 5));
        EXPECT_EQ(m.bounds_of(1), IntRect(2, 0, 0, 5));
        EXPECT_EQ(m.colour_of(1), 11);
    }
}

TEST(RegionLayer, ANullMapReadsAsAnEmptyOwnedMap) {
    auto back = roundtrip::read_object<RegionLayer>(raw_layer(true, 3, 1, {3, 0}, nullptr));
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.error, 0);
    ASSERT_NE(back.object->colour_map(), nullptr);
    EXPECT_FALSE(back.object->colour_map()->has_regions());
    EXPECT_TRUE(back.object->owns_colour_map());
}

TEST(RegionLayer, RunsThatDoNotFitTheRowsFailTheRead) {
    std::unique_ptr<DrawRegionLColourMap> map(map_of(2));
    struct Case {
        const char* name;
        int width, rows;
        // Run lengths alternate with region numbers. In the case of the wide row, 65535 + 4465
        // fills the width of 70000 exactly, which leaves the size of the width as the reason to
        // fail.
        std::vector<int> values;
        long method;
    } cases[] = {
        {"runs end before the last row", 4, 3, {4, 0, 4, 1}, 0},
        {"runs end inside a row", 4, 1, {2, 0, 1, 1}, 0},
        {"a length without its region", 4, 1, {2, 0, 2}, 0},
        {"a run passes the width", 4, 2, {3, 0, 3, 1, 4, 0}, 0},
        {"negative width", -4, 1, {4, 0}, 0},
        {"negative row count", 4, -1, {}, 0},
        {"rows beyond 16 bits", 1, 70000, {1, 0}, 0},
        {"width beyond 16 bits", 70000, 1, {65535, 0, 4465, 1}, 0},
        {"rows without width", 0, 2, {1, 0, 1, 0}, 0},
        {"unknown coding method", 4, 1, {4, 0}, 3},
    };
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            auto back = roundtrip::read_object<RegionLayer>(raw_layer(binary, c.width, c.rows, c.values, map.get(), c.method));
            EXPECT_NE(back.error, 0) << c.name;
            EXPECT_FALSE(back.object) << c.name;
        }
    }
}

TEST(RegionLayer, RowTableIsBuiltOnceAndPointsAtEachRowsRuns) {
    std::vector<std::unique_ptr<RegionRow>> rows;
    rows.push_back(owned_row(3, {{1, 0}, {2, 1}}));
    rows.push_back(owned_row(3, {{3, 1}}));
    RegionLayer layer(3, std::move(rows), map_of(2), true);
    const RegionRowTable& t = layer.row_table();
    EXPECT_EQ(&t, &layer.row_table());
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.row_count, 2);
    ASSERT_EQ(t.first.size(), 2u);
    // The table holds pointers to the layer's own runs, not copies, so it depends on the rows
    // staying in place.
    EXPECT_EQ(t.first[1], layer.row(1).first());
    EXPECT_EQ(t.counts, (std::vector<int>{2, 1}));
    EXPECT_EQ(t.first[0][1].length, 2);
}

TEST(RegionLayer, AMapGivenUpOutlivesTheLayer) {
    std::unique_ptr<DrawRegionLColourMap> kept;
    {
        RegionLayer layer(1, {}, map_of(1), true);
        kept.reset(layer.give_up_colour_map());
        // Giving the map up changes the ownership only. The layer still points at it, so the new
        // owner must keep it alive while the layer uses it.
        EXPECT_FALSE(layer.owns_colour_map());
        EXPECT_EQ(layer.colour_map(), kept.get());
    }
    EXPECT_TRUE(kept->exists(0));
}
