/*
 * Checks a container made of one primary region layer and a run of extra layers, through streams
 * of several versions and through recolouring and renumbering. Layers go in as region layers and
 * come out as fill layers, whose rows are pairs of length and region number and whose colour map
 * gives each region a colour and links. Links name regions of the other layer, so renumbering has
 * to treat the primary and the first extra layer together. The last test covers who owns the
 * colour map when a region layer is turned into a fill layer and back.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DrawFillRLERunArray.h"
#include "DrawRegionLColourMap.h"
#include "RegionLayer.h"
#include "RegionLyrContainer.h"
#include "RegionRenumbering.h"
#include "StreamRoundTrip.h"
#include "region_writers.h"

namespace {

using namespace region_writers;

// Puts a row into the Pairs type the expected values use: {{1, 0}, {1, 1}} is one pixel of region
// 0 followed by one of region 1.
Pairs pairs_of(const DrawFillRLERunArray& f, int y) {
    Pairs out;
    for (auto [len, region] : f.fill_row(y)->to_pairs()) out.emplace_back(len, region);
    return out;
}

}  // namespace

TEST(RegionLyrContainer, StoresRegionLayersAndReadsThemBackAsFillLayers) {
    auto c = container_of(2);
    ASSERT_NE(c->layer(0), nullptr);
    EXPECT_EQ(c->extra_count(), 1);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, c.get());
        // The stream's header names its form and version, so this also shows that the container is
        // written as version 98.
        EXPECT_NE(bytes.find(binary ? "@QOR-BIN:098" : "@QOR-ASCII:098"), std::string::npos);
        auto back = roundtrip::read_object<RegionLyrContainer>(bytes);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->extra_count(), 1);
        for (int k = 0; k < 2; ++k) {
            const DrawFillRLERunArray* f = back.object->layer(k);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->inq_width(), 2);
            EXPECT_EQ(pairs_of(*f, 0), (Pairs{{1, 0}, {1, 1}}));
            EXPECT_EQ(f->colour_of(0), k == 0 ? 7 : 1);
            // The rectangle takes the lower y edge, the upper y edge, then left and right: region
            // 1 is the single pixel at column 1 of row 0.
            EXPECT_EQ(f->bounds_of(1), IntRect(1, 0, 1, 2));
        }
    }
}

TEST(RegionLyrContainer, ExtraLayersFromTheSecondOnMoveColoursOneAndTwo) {
    auto c = container_of(4);  // primary and three extra layers
    auto back = roundtrip::round_trip<RegionLyrContainer>(true, c.get());
    ASSERT_TRUE(back.object);
    ASSERT_EQ(back.object->extra_count(), 3);
    // Reading adds 3 to colours 1 and 2 on layers 2 and 3, giving 4 and 5. The primary and the
    // first extra layer keep theirs, so the primary's region 1 is still 2.
    const std::vector<std::pair<int, int>> want = {{7, 2}, {1, 2}, {4, 5}, {4, 5}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(back.object->layer(k)->colour_of(0), want[static_cast<std::size_t>(k)].first) << k;
        EXPECT_EQ(back.object->layer(k)->colour_of(1), want[static_cast<std::size_t>(k)].second) << k;
    }
}

TEST(RegionLyrContainer, OldStreamsHoldFillLayers) {
    struct Case {
        int version, extras;
        bool count;
    } cases[] = {{80, 1, false}, {90, 3, true}, {90, 0, true}};
    for (const auto& c : cases) {
        auto back = roundtrip::read_object<RegionLyrContainer>(old_container(c.version, c.extras, c.count));
        ASSERT_TRUE(back.object) << c.version;
        EXPECT_EQ(back.error, 0) << c.version;
        EXPECT_EQ(back.object->extra_count(), c.extras) << c.version;
        EXPECT_EQ(back.object->layer(0)->colour_of(0), 7);
        for (int k = 1; k <= c.extras; ++k) EXPECT_EQ(back.object->layer(k)->colour_of(0), 20 + k - 1) << k;
    }
}

TEST(RegionLyrContainer, HostileCountsAndSharedLayersFailTheRead) {
    // The case bodies capture this layer by reference, so it has to live until the last record is
    // written.
    auto layer = region_layer(2, {{{2, 0}}}, {{0, 3}});
    struct Case {
        const char* name;
        std::function<void(QOROStream&)> body;
    } cases[] = {
        {"negative count",
         [&](QOROStream& o) {
             o << static_cast<const QORObject*>(layer.get());
             o << -1;
         }},
        {"a layer met before",
         [&](QOROStream& o) {
             o << static_cast<const QORObject*>(layer.get());
             o << 1;
             o << static_cast<const QORObject*>(layer.get());
         }},
        {"fewer layers than counted",
         [&](QOROStream& o) {
             o << static_cast<const QORObject*>(layer.get());
             o << 5;
         }},
    };
    for (const auto& c : cases) {
        roundtrip::Record rec(RegionLyrContainer::descriptor(), c.body);
        auto back = roundtrip::read_object<RegionLyrContainer>(roundtrip::write_object(true, &rec, 98));
        EXPECT_NE(back.error, 0) << c.name;
        // A failed read gives no container at all, so a caller cannot pick up one that is half
        // filled.
        EXPECT_FALSE(back.object) << c.name;
    }
}

TEST(RegionLyrContainer, LayerIndexIsAByte) {
    auto c = container_of(3);
    // The index is cut to its low 8 bits: 256 becomes 0 and 258 becomes 2.
    EXPECT_EQ(c->layer(256), c->layer(0));
    EXPECT_EQ(c->layer(258), c->layer(2));
    // Makes sure the comparison above was not between two nulls. Index 3 is the first one past the
    // end of a container of three.
    EXPECT_NE(c->layer(2), nullptr);
    EXPECT_EQ(c->layer(3), nullptr);
    EXPECT_EQ(c->layer(-1), nullptr);  // 255
}

TEST(RegionLyrContainer, RecolourAndResetMarkDirty) {
    auto c = container_of(3);
    EXPECT_FALSE(c->is_dirty());
    // The colour to replace comes first, then the new colour for the primary and the one for extra
    // layers. With a last argument of 1 the primary gets 8 and layer 2 gets 9, while layer 1 keeps
    // 2.
    c->recolour(2, 8, 9, 1);  // region 1 is coloured 2 everywhere
    EXPECT_TRUE(c->is_dirty());
    EXPECT_EQ(c->layer(0)->colour_of(1), 8);
    EXPECT_EQ(c->layer(1)->colour_of(1), 2);
    EXPECT_EQ(c->layer(2)->colour_of(1), 9);
    c->recolour(7, 7, 7, 0);  // nothing differs
    EXPECT_EQ(c->layer(0)->colour_of(0), 7);

    // Region colours go to 0 on the primary but to 511 on the extra layers.
    c->reset_attributes();
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(c->layer(0)->colour_of(n), 0);
        EXPECT_EQ(c->layer(1)->colour_of(n), 511);
        EXPECT_EQ(c->layer(2)->colour_of(n), 511);
    }
}

TEST(RegionLyrContainer, RenumbersThePrimaryAndFirstExtraLayerInStep) {
    // Primary region 4 links to region 7 of the extra layer, which links back to region 9 of the
    // primary. The old numbers have gaps, so links left as they were would point to nothing after
    // renumbering.
    auto primary = region_layer(4, {{{2, 4}, {2, 9}}}, {{4, 1}, {9, 2}});
    primary->colour_map()->add_link(4, 7);
    auto extra = region_layer(4, {{{3, 7}, {1, 3}}}, {{3, 5}, {7, 6}});
    extra->colour_map()->add_link(7, 9);
    auto second = region_layer(4, {{{4, 12}}}, {{12, 3}});
    second->colour_map()->add_link(12, 4);
    RegionLyrContainer c({primary.get(), extra.get(), second.get()});
    c.renumber_regions();
    EXPECT_TRUE(c.is_dirty());

    const DrawFillRLERunArray& p = *c.layer(0);
    const DrawFillRLERunArray& e = *c.layer(1);
    // Two regions are in use on each layer, so the new numbers are 0 and 1 and the next free one
    // is 2.
    EXPECT_EQ(p.colour_map().next_region(), 2);
    EXPECT_EQ(e.colour_map().next_region(), 2);
    // The new numbers are looked up by pixel, so the test does not depend on which old region
    // becomes 0 and which becomes 1.
    const int p4 = p.region_at(0, 0), p9 = p.region_at(3, 0);
    const int e7 = e.region_at(0, 0), e3 = e.region_at(3, 0);
    EXPECT_EQ(p.colour_of(p4), 1);
    EXPECT_EQ(p.colour_of(p9), 2);
    EXPECT_EQ(e.colour_of(e7), 6);
    // Each layer's links follow the other layer's new numbers.
    ASSERT_EQ(p.links_of(p4).count(), 1);
    EXPECT_EQ(p.links_of(p4).at(0), e7);
    ASSERT_EQ(e.links_of(e7).count(), 1);
    EXPECT_EQ(e.links_of(e7).at(0), p9);
    EXPECT_NE(e3, e7);
    // Further extra layers keep their links as they were.
    EXPECT_EQ(c.layer(2)->region_at(0, 0), 0);
    EXPECT_EQ(c.layer(2)->links_of(0).at(0), 4);
}

TEST(RegionLyrContainer, RenumberingWithoutAnExtraLayerRenumbersThePrimaryAlone) {
    auto primary = region_layer(3, {{{1, 5}, {2, 2}}}, {{2, 1}, {5, 3}});
    primary->colour_map()->add_link(5, 2);
    RegionLyrContainer c({primary.get()});
    c.renumber_regions();
    const DrawFillRLERunArray& p = *c.layer(0);
    EXPECT_EQ(p.colour_map().next_region(), 2);
    EXPECT_EQ(p.colour_of(p.region_at(0, 0)), 3);
    // Links name regions of an extra layer, and there is none here. The 2 therefore stays,
    // although this layer's own region 2 has a new number.
    EXPECT_EQ(p.links_of(p.region_at(0, 0)).at(0), 2);  // no table for the links: kept

    RegionLyrContainer empty({});
    EXPECT_EQ(empty.layer(0), nullptr);
    // With no primary layer there is nothing to renumber, and the call must cope with that. The
    // null primary also has to survive the stream.
    empty.renumber_regions();
    auto back = roundtrip::round_trip<RegionLyrContainer>(true, &empty);
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.object->layer(0), nullptr);
    EXPECT_EQ(back.object->extra_count(), 0);
}

TEST(FillLayerRegionLayer, TakesOrCopiesTheMapAndKeepsAFreshRegionLayer) {
    auto r = region_layer(3, {{{1, 0}, {2, 1}}, {{3, 1}}}, {{0, 4}, {1, 5}});
    // The second argument says whether the colour map is taken over. The copy has to come first
    // here, because after the take r no longer owns its map.
    DrawFillRLERunArray copied(*r, false);
    EXPECT_TRUE(r->owns_colour_map());
    EXPECT_NE(&copied.colour_map(), r->colour_map());
    DrawFillRLERunArray taken(*r, true);
    EXPECT_FALSE(r->owns_colour_map());
    // r still points to the map after giving it up, so that pointer is good only as long as taken
    // lives.
    EXPECT_EQ(&taken.colour_map(), r->colour_map());
    EXPECT_EQ(pairs_of(taken, 0), (Pairs{{1, 0}, {2, 1}}));
    EXPECT_EQ(taken.colour_of(1), 5);

    // The new region layer borrows the map and does not own it, so it must not use the map after
    // taken is gone. Its 3 runs are the 2 of row 0 and the 1 of row 1.
    auto out = taken.to_region_layer();
    EXPECT_EQ(out->colour_map(), &taken.colour_map());
    EXPECT_FALSE(out->owns_colour_map());
    EXPECT_EQ(out->run_count(), 3);

    RegionLayer& kept = taken.region_layer();
    // Unlike to_region_layer, this gives the same kept object on a second call.
    EXPECT_EQ(&kept, &taken.region_layer());
    EXPECT_EQ(taken.region_rows().counts, (std::vector<int>{2, 1}));
    // After renumbering the kept layer is made again from the new numbers.
    RegionRenumbering shift(1);
    // Swaps the two numbers. Row 1 was a single run of region 1, so its first run must now read 0;
    // a kept layer that was not rebuilt would still say 1.
    shift.add(0, 1);
    shift.add(1, 0);
    taken.renumber(shift, shift);
    EXPECT_EQ(taken.region_rows().first[1][0].region, 0);
}
