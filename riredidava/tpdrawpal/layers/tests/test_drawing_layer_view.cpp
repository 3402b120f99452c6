/*
 * Checks the queries of DrawingLayerView over a small fill layer, with and without a table of
 * palette models. Each test builds its layer from the same nested rings through fill_from, where
 * the colour list is indexed by region number and 0 means unpainted. Answers are compared with the
 * layer's own colour map.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "DrawRegionLColourMap.h"
#include "DrawingLayerView.h"
#include "PalTemplateTable.h"
#include "RegionNumberSet.h"
#include "RegionSet.h"
#include "fill_model.h"

namespace {
// A painted ring (region 2) round an unpainted ring (1) round an unpainted centre (0).
const Labels kRings = {
    {2, 2, 2, 2, 2}, {2, 1, 1, 1, 2}, {2, 1, 0, 1, 2}, {2, 1, 1, 1, 2}, {2, 2, 2, 2, 2},
};
// In the order fill_from uses: y end, y start, x start, x end, with the ends exclusive. This
// covers all 25 pixels.
const IntRect kAll(5, 0, 0, 5);
}  // namespace

TEST(DrawingLayerView, ForwardsToTheLayerAndItsMap) {
    auto layer = fill_from(kRings, {0, 0, 7});
    const DrawingLayerView v(1, *layer, nullptr);
    EXPECT_EQ(v.index(), 1);
    EXPECT_EQ(v.width(), 5);
    EXPECT_EQ(v.height(), 5);
    EXPECT_EQ(v.region_at(IntVector2(2, 2)), 0);
    EXPECT_EQ(v.region_at(IntVector2(0, 3)), 2);
    EXPECT_EQ(v.region_at(IntVector2(9, 9)), -1);
    EXPECT_EQ(v.regions_inside(kAll)->count(), 3);
    EXPECT_EQ(v.region_rect(0), layer->colour_map().bounds_of(0));
    EXPECT_TRUE(v.region_rect(40).is_empty());
    EXPECT_EQ(v.regions_of_colour_overlapping(7, kAll)->numbers(), std::vector<int>{2});
    // Comparing addresses shows that the view hands out the map's own link set, not a copy.
    EXPECT_EQ(&v.links_of(1), &layer->colour_map().links_of(1));
    EXPECT_TRUE(v.neighbour_map().has_regions());
}

TEST(DrawingLayerView, PaletteQueriesGoThroughTheModels) {
    PalTemplate* t = system_pal_template();
    PalTemplateTable models;
    models.set(3, t);
    // Region 2 is painted with the code the table gives for slot 5 of t, so the queries below must
    // turn that code back into the same template and slot.
    const int painted = models.code(t, 5);
    auto layer = fill_from(kRings, {0, 0, painted});

    // Without models: no colour has bounds and every region reads transparent.
    const DrawingLayerView bare(0, *layer, nullptr);
    EXPECT_TRUE(bare.colour_rect(t, 5).is_empty());
    for (const PalLColRef& a : {bare.attribute_at(IntVector2(0, 0)), bare.region_attribute(0)}) {
        EXPECT_EQ(a.palette_template(), t);
        EXPECT_EQ(a.slot(), SysTransparent);
    }

    const DrawingLayerView v(0, *layer, &models);
    EXPECT_EQ(v.colour_rect(t, 5), layer->colour_map().bounds_of(2));
    const PalLColRef a = v.attribute_at(IntVector2(4, 0));
    EXPECT_EQ(a.palette_template(), t);
    EXPECT_EQ(a.slot(), 5);
    EXPECT_EQ(v.region_attribute(2).slot(), 5);
}

TEST(DrawingLayerView, SuggestedFillsSpreadPassByPass) {
    auto layer = fill_from(kRings, {0, 0, 7});
    const DrawingLayerView v(0, *layer, nullptr);
    // The centre's only neighbour is unpainted until the inner ring takes the outer colour.
    auto fills = v.suggest_fills(kAll);
    // Region 1 touches region 2 and takes its 7 first; only then does region 0 have a painted
    // neighbour to take 7 from.
    for (int k : {0, 1}) {
        ASSERT_TRUE(fills->exists(k)) << k;
        EXPECT_EQ(fills->colour_of(k), 7) << k;
        EXPECT_EQ(fills->bounds_of(k), layer->colour_map().bounds_of(k)) << k;
    }
    // The answer holds newly coloured regions only, so the ring that was already painted is left
    // out.
    EXPECT_FALSE(fills->exists(2));
    // Nothing left unpainted inside: an empty answer.
    auto painted = fill_from(kRings, {4, 4, 7});
    EXPECT_FALSE(DrawingLayerView(0, *painted, nullptr).suggest_fills(kAll)->has_regions());
    EXPECT_EQ(layer->colour_map().colour_of(0), 0);  // the layer itself is untouched
}
