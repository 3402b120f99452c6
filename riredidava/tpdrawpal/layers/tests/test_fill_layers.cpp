/*
 * Tests a fill layer held as runs of region numbers, with -1 for pixels in no region and a map
 * that gives regions their colour, bounds and links. Layers are drawn as small grids, built by
 * fill_from and turned back by labels_of, so results compare as plain numbers. Older and damaged
 * stream bodies are spelled out integer by integer. Masks and neighbour searches are held against
 * a slow per-pixel model over random layers, and an empty view must answer like a layer without
 * regions. Rectangles are end row, first row, first column, end column, ends excluded.
 */
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ColourIndexSet.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "FillLayerView.h"
#include "ColourCodes.h"
#include "RegionNumberSet.h"
#include "RegionRenumbering.h"
#include "StreamRoundTrip.h"
#include "fill_model.h"
#include "layer_model.h"

namespace {

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The integers of a text stream's body after the bounds and the map pointer.
std::vector<long> text_ints(const std::string& text) {
    // Digits inside names are picked up too, so the caller looks at the tail of the result, where
    // the row pairs stand. A minus counts as a sign if a digit follows it.
    std::vector<long> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '-' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))) {
            std::size_t used = 0;
            out.push_back(std::stol(text.substr(i), &used));
            i += used;
        } else {
            ++i;
        }
    }
    return out;
}

// A fill layer body before version 72: the bounds, a map read in place (its
// numbered-record form) and the rows as the given integers.
std::string old_fill_body(int version, IntRect bounds, const std::vector<int>& map_ints, const std::vector<int>& rows) {
    roundtrip::Record rec(DrawFillRLERunArray::descriptor(), [&](QOROStream& o) {
        o.store(bounds);
        for (int v : map_ints) o << v;
        for (int v : rows) o << v;
    });
    return roundtrip::write_object(true, &rec, version);
}

Labels random_labels(std::mt19937& rng, int w, int h, int regions) {
    Labels l(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w)));
    for (auto& row : l) {
        // The cast comes before the subtraction because rng() is unsigned. With 5 regions the
        // remainder is 0 to 5 and the label -1 to 4.
        int v = static_cast<int>(rng() % (regions + 1)) - 1;
        for (int x = 0; x < w; ++x) {
            if (rng() % 3 == 0) v = static_cast<int>(rng() % (regions + 1)) - 1;
            row[static_cast<std::size_t>(x)] = v;
        }
    }
    return l;
}

Labels dense_mask(const DrawOneBitRLERunArray& m) { return dense_of(m); }

}  // namespace

TEST(FillLayer, NewLayerIsOneUnpaintedRegion) {
    DrawFillRLERunArray l(4, 3);
    EXPECT_EQ(labels_of(l), (Labels(3, std::vector<int>(4, 0))));
    EXPECT_EQ(l.colour_map().count(), 1);
    EXPECT_EQ(l.colour_of(0), 0);
    EXPECT_EQ(l.unpainted_count(), 1);
    EXPECT_EQ(l.bounds_of(0), IntRect(3, 0, 0, 4));
    DrawFillRLERunArray zero(0, 0);
    EXPECT_EQ(zero.inq_width(), 1);
    EXPECT_EQ(zero.inq_height(), 1);
}

TEST(FillLayer, RowsAreStoredAsLengthAndRegionPairsAndRoundTrip) {
    // Row 0 has three pixels of region 2 and five without a region, giving 3 2 5 65535, since -1
    // is stored as a 16-bit number. Row 1 gives 2 0 4 1 2 2. No marker ends a row; the lengths
    // adding up to 8 do.
    auto l = fill_from({{2, 2, 2, -1, -1, -1, -1, -1}, {0, 0, 1, 1, 1, 1, 2, 2}}, {0, 5, 7});
    const std::string text = roundtrip::write_object(false, l.get());
    const auto ints = text_ints(text.substr(text.find("#DrawFillRLERunArray")));
    const std::vector<long> rows(ints.end() - 10, ints.end());
    EXPECT_EQ(rows, (std::vector<long>{3, 2, 5, 65535, 2, 0, 4, 1, 2, 2}));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<DrawFillRLERunArray>(binary, l.get());
        ASSERT_TRUE(back.object) << binary;
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(labels_of(*back.object), labels_of(*l));
        EXPECT_EQ(back.object->colour_of(1), 5);
        EXPECT_EQ(back.object->colour_of(2), 7);
        EXPECT_EQ(back.object->unpainted_count(), 1);
    }
}

TEST(FillLayer, ReaderShortensTheLastRunAndStopsAtAFailure) {
    // Version 60: the map in its old numbered form, read in place (2 regions).
    const std::vector<int> map_ints = {2, 0, 4, /*bounds*/ 0, 0, 0, 0, 1, 6, 0, 0, 0, 0};
    struct Case {
        const char* name;
        // Pairs for a layer 4 wide and 2 high. In the first case the run of nine meets two free
        // columns and is cut to 2, and the next pair opens row 1. In the 16-bit case 65537 becomes
        // 1, so row 0 is one pixel of region 1 and three of region 0.
        std::vector<int> rows;
        bool fails;
        Labels labels;
    } cases[] = {
        {"overlong run, trailing pairs are the next row", {2, 0, 9, 1, 1, 1, 3, 0}, false, {{0, 0, 1, 1}, {1, 0, 0, 0}}},
        {"zero lengths are dropped", {0, 1, 4, 0, 4, 1}, false, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {"lengths cut to 16 bits", {65537, 1, 3, 0, 4, 1}, false, {{1, 0, 0, 0}, {1, 1, 1, 1}}},
        {"stream ends in a row", {2, 0, 0, 0, 0}, true, {{0, 0, -1, -1}, {-1, -1, -1, -1}}},
        {"stream ends on zero lengths", {0, 0, 0, 0}, true, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}},
    };
    for (const auto& c : cases) {
        const std::string bytes = old_fill_body(60, IntRect(2, 0, 0, 4), map_ints, c.rows);
        roundtrip::Reading r(bytes);
        std::unique_ptr<QORObject> ob(r.in.read_object(DrawFillRLERunArray::descriptor()));
        // A failed read yields no object, so the rows have to be checked on a layer built straight
        // from the stream. Pixels not reached stay -1: 2 0 fills two columns, 0 0 adds nothing,
        // and the lone last 0 has no partner.
        if (c.fails) {
            EXPECT_NE(r.in.error(), 0) << c.name;
            EXPECT_FALSE(ob) << c.name;
            // The rows themselves, read without the object layer.
            roundtrip::Reading raw(roundtrip::write(true, [&](QOROStream& o) {
                o.store(IntRect(2, 0, 0, 4));
                for (int v : map_ints) o << v;
                for (int v : c.rows) o << v;
            }, 60));
            DrawFillRLERunArray l(raw.in);
            EXPECT_NE(raw.in.error(), 0) << c.name;
            EXPECT_EQ(labels_of(l), c.labels) << c.name;
            continue;
        }
        auto* l = dynamic_cast<DrawFillRLERunArray*>(ob.get());
        ASSERT_TRUE(l) << c.name;
        EXPECT_EQ(r.in.error(), 0) << c.name;
        EXPECT_EQ(labels_of(*l), c.labels) << c.name;
        EXPECT_EQ(l->colour_of(0), 4) << c.name;
        EXPECT_EQ(l->colour_of(1), 6) << c.name;
    }
}

TEST(FillLayer, NearestRegionSearchesRowsWithinTheRadius) {
    auto l = fill_from({{-1, -1, -1, -1, -1, -1, -1},
                        {-1, -1, -1, -1, -1, -1, 3},
                        {-1, -1, -1, -1, -1, -1, -1},
                        {0, 0, -1, -1, -1, -1, -1},
                        {-1, -1, -1, -1, -1, 1, -1}},
                       {0, 0, 0, 0});
    // Besides the point's own row, rows less than the radius away are searched. From (5, 2) with
    // radius 2 these are rows 1 to 3, so region 3 at (6, 1) is found and region 1 in row 4 is not.
    struct Case {
        int x, y, radius, region;
    } cases[] = {
        {0, 3, 4, 0},   // inside: at once
        {4, 3, 0, -1},  // radius 0: the point alone on its row
        {2, 3, 2, 0},   // on the row, one to the left
        {4, 3, 2, 1},   // region 0 lies outside the columns; the row below is one away
        {5, 3, 2, 1},   // straight below
        {5, 2, 2, 3},   // rows 1 and 3 are searched, not row 4
        {3, 0, 1, -1},  // radius 1 searches the point's row only
        {6, 0, 2, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l->nearest_region(IntVector2(c.x, c.y), c.radius), c.region) << c.x << "," << c.y << " r" << c.radius;
    // Radius 0 looks at the point's row only.
    EXPECT_EQ(l->nearest_region(IntVector2(1, 3), 0), 0);
}

TEST(FillLayer, SuggestedColoursComeFromLargeEnoughPaintedNeighbours) {
    // Colour 0 is unpainted and 1 transparent; region 0 is the one asked about. In the fifth case
    // transparent region 1 borders it on five pixel sides and region 2 on one, yet region 2's
    // colour 7 is given. In the sixth, region 2 has five sides against one and wins with 6.
    struct Case {
        const char* name;
        Labels labels;
        std::vector<int> colours;
        bool found;
        int colour;
    } cases[] = {
        {"painted neighbour", {{1, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}, {0, 9}, true, 9},
        {"smaller neighbours do not count", {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}, {0, 9}, false, 0},
        {"unpainted neighbours do not count", {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}, {0, 0}, false, 0},
        {"bordered only by transparent", {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}, {0, 1}, true, 1},
        {"transparent gives way to a painted colour", {{2, 1, 1, 1}, {2, 0, 0, 1}, {2, 1, 1, 1}}, {0, 1, 7}, true, 7},
        {"the heaviest colour wins", {{2, 2, 2, 2}, {1, 0, 0, 2}, {2, 2, 2, 2}}, {0, 5, 6}, true, 6},
    };
    for (const auto& c : cases) {
        auto l = fill_from(c.labels, c.colours);
        const auto [found, colour] = l->suggest_colour(0);
        EXPECT_EQ(found, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(colour, c.colour) << c.name;
        }
    }
    // The override map's colours win over the layer's.
    auto l = fill_from({{1, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}, {0, 0});
    // Region 1 is unpainted in the layer, so the layer alone has nothing to offer. The last call
    // shows that a lookup with another map leaves the layer's own map as it was.
    DrawRegionLColourMap over(0);
    over.add_numbered(1, IntRect(), 12);
    EXPECT_EQ(l->suggest_colour(0, &over), std::make_pair(true, 12));
    EXPECT_FALSE(l->suggest_colour(0).first);
}

TEST(FillLayer, CompactionRenumbersMapAndRunsInMapOrder) {
    auto l = fill_from({{4, 4, 9, -1}, {9, 9, 9, 4}}, {});
    // This has to run before set_colour, or it would overwrite the 8 given to region 9.
    l->set_all_colours(3);
    l->colour_map().set_colour(9, 8);
    ASSERT_EQ(l->colour_map().numbers(), (std::vector<int>{4, 9}));
    // The map lists 4 before 9, so 4 becomes 0 and 9 becomes 1, and the colours move with them.
    // The new region 1 covers column 2 of row 0 and columns 0 to 2 of row 1, hence its bounds.
    l->compact();
    EXPECT_EQ(labels_of(*l), (Labels{{0, 0, 1, -1}, {1, 1, 1, 0}}));
    EXPECT_EQ(l->colour_map().next_region(), 2);
    EXPECT_EQ(l->colour_of(0), 3);
    EXPECT_EQ(l->colour_of(1), 8);
    EXPECT_EQ(l->bounds_of(1), IntRect(2, 0, 0, 3));
}

TEST(FillLayer, RenumberingMergesRunsThatMeet) {
    auto l = fill_from({{0, 1, 2, -1, 3}}, {0, 0, 0, 0});
    // Numbers missing from a table stay as they are, so region 0 is kept. Regions 1 and 2 touch
    // and become one run of two. Region 3 becomes region 1 as well but keeps its own run, because
    // a column without a region lies between.
    RegionRenumbering merge(0);
    merge.add(2, 1);
    merge.add(3, 1);
    const RegionRenumbering none(1);
    l->renumber(merge, none);
    EXPECT_EQ(l->fill_row(0)->to_pairs(), (DrawFillRLERunRow::Pairs{{1, 0}, {2, 1}, {1, 0xffff}, {1, 1}}));
    EXPECT_EQ(sorted(l->colour_map().numbers()), (std::vector<int>{0, 1}));
    EXPECT_EQ(l->bounds_of(1), IntRect(1, 0, 1, 5));

    // The linked sets go through their own table: an empty one keeps them, as
    // when a layer with no partner layer is renumbered alone.
    auto linked = fill_from({{4, 9}}, {});
    // Links name regions of a partner layer, so the 4 in a link is not this layer's region 4.
    // Compaction turns region 4 into 0, yet the link from 9 must still say 4. The second
    // renumbering then changes 7 to 2 in the links alone.
    linked->colour_map().add_link(4, 7);
    linked->colour_map().add_link(9, 4);
    linked->renumber(*linked->colour_map().compaction_map(), none);
    EXPECT_EQ(linked->links_of(0).contains(7), true);
    EXPECT_EQ(linked->links_of(1).contains(4), true);
    RegionRenumbering partner(1);
    partner.add(7, 2);
    linked->renumber(none, partner);
    EXPECT_TRUE(linked->links_of(0).contains(2));
    EXPECT_FALSE(linked->links_of(0).contains(7));
}

TEST(FillLayer, MasksAndNeighboursMatchADenseModel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 150; ++round) {
        const int w = 1 + static_cast<int>(rng() % 14), h = 1 + static_cast<int>(rng() % 7);
        const Labels lab = random_labels(rng, w, h, 5);
        std::vector<int> colours;
        for (int i = 0; i < 5; ++i) colours.push_back(static_cast<int>(rng() % 3));
        auto l = fill_from(lab, colours);
        auto at = [&](int x, int y) { return lab[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]; };
        // Pixels without a region count as colour 1, transparent. Below, the last row serves as
        // its own lower neighbour, so nothing differs there and no read leaves the grid.
        auto colour = [&](int x, int y) { return at(x, y) < 0 ? 1 : colours[static_cast<std::size_t>(at(x, y))]; };
        auto below = [&](int y) { return y + 1 < h ? y + 1 : y; };
        const std::string where = "round " + std::to_string(round);

        // Region edges, from the bottom up.
        Labels edge(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w), 0));
        // The order matters because a change below marks a pixel only if the pixel below is not
        // marked already. In a single column holding 0, 1, 2, row 2 stays clear, row 1 is marked,
        // and row 0 stays clear although its region differs from row 1.
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const bool run_end = x + 1 < w && at(x, y) != at(x + 1, y);
                const bool down = y + 1 < h && at(x, y) != at(x, y + 1) && !edge[y + 1][x];
                edge[y][x] = run_end || down;
            }
        auto region_edges = l->region_edge_mask();
        EXPECT_EQ(dense_mask(*region_edges), edge) << where;
        EXPECT_TRUE(rows_well_formed(*region_edges)) << where;

        // A random rectangle, partly outside the layer at times.
        const int x0 = static_cast<int>(rng() % (w + 1)) - 1, y0 = static_cast<int>(rng() % (h + 1)) - 1;
        const int x1 = x0 + 1 + static_cast<int>(rng() % (w + 1)), y1 = y0 + 1 + static_cast<int>(rng() % (h + 1));
        const IntRect r(y1, y0, x0, x1);
        const int rx0 = std::max(x0, 0), rx1 = std::min(x1, w), ry0 = std::max(y0, 0), ry1 = std::min(y1, h);

        // Neighbours with diagonals over the rectangle.
        std::set<std::pair<int, int>> links;
        auto link = [&](int p, int q) {
            if (p != q && p >= 0 && q >= 0) links.insert({std::min(p, q), std::max(p, q)});
        };
        for (int y = ry0; y < ry1; ++y)
            for (int x = rx0; x < rx1; ++x) {
                // The row below may lie outside the rectangle, the column to the left may not.
                // With 0 1 above 2 3 and a rectangle over the upper row, the links are 0-1, 0-2,
                // 1-3 and the diagonals 1-2 and 0-3, but not 2-3.
                link(at(x, y), at(x, below(y)));
                if (x > rx0) {
                    link(at(x - 1, y), at(x, y));
                    // If either row has equal neighbours here, the diagonals join the same regions
                    // as the links straight down, so they add something just where both rows
                    // change.
                    if (at(x - 1, y) != at(x, y) && at(x - 1, below(y)) != at(x, below(y))) {
                        link(at(x - 1, below(y)), at(x, y));
                        link(at(x - 1, y), at(x, below(y)));
                    }
                }
            }
        DrawRegionLColourMap found(0);
        l->find_neighbours(r, found, true);
        std::set<std::pair<int, int>> got;
        for (int n : found.numbers()) {
            const RegionSet& s = found.links_of(n);
            for (int i = 0; i < s.count(); ++i) {
                got.insert({std::min(n, s.at(i)), std::max(n, s.at(i))});
                EXPECT_TRUE(found.links_of(s.at(i)).contains(n)) << where;
            }
        }
        EXPECT_EQ(got, links) << where;

        // Colour edges over the rectangle, by segments of the dense rows.
        for (bool crop : {false, true}) {
            // A cropped mask starts at the rectangle's corner, which may be -1, so dx and dy shift
            // the writes; otherwise the mask has the layer's size.
            Labels ce(static_cast<std::size_t>(crop ? r.height() : h), std::vector<int>(static_cast<std::size_t>(crop ? r.width() : w), 0));
            const int dx = crop ? x0 : 0, dy = crop ? y0 : 0;
            if (rx0 < rx1 && ry0 < ry1) {
                // One column past the rectangle is visited if the layer has it, since a colour
                // change there marks the pixel to its left, the rectangle's last.
                const int last = std::min(rx1, w - 1);
                for (int y = ry1 - 1; y >= ry0; --y) {
                    const int b_row = below(y);
                    int pc = colour(rx0, y), pb = colour(rx0, b_row);
                    for (int x = rx0; x <= last;) {
                        int e = x;
                        while (e + 1 < w && at(e + 1, y) == at(x, y) && at(e + 1, b_row) == at(x, b_row)) ++e;
                        const int c = colour(x, y), b = colour(x, b_row);
                        // A segment marks its lower border up to its last pixel but one and leaves
                        // that pixel to the next segment. With colour 2 above 0 0 1 1, the first
                        // segment marks column 0. The second sees no change in its own row, but
                        // both lower colours differ from 2, so it marks columns 1 and 2, giving 1
                        // 1 1 0.
                        const bool left = x > rx0 && !(pc == c && (pc == pb || b == pc));
                        const bool bottom = x < e && x <= rx1 - 1 && b != c;
                        if (left || bottom)
                            for (int p = left ? x - 1 : x; p <= std::min(bottom ? e - 1 : x - 1, rx1 - 1); ++p)
                                ce[y - dy][p - dx] = 1;
                        pc = c;
                        pb = b;
                        // The outer max keeps the loop moving: in the extra column rx1 the inner
                        // min is at most rx1 - 1, and x would otherwise stay at rx1 for good.
                        x = std::max(x, std::min(e, rx1 - 1)) + 1;
                    }
                }
            }
            auto got_ce = l->colour_edge_mask(r, crop);
            EXPECT_EQ(dense_mask(*got_ce), ce) << where << (crop ? " cropped" : "");
        }

        // Region masks of a random set.
        RegionNumberSet set;
        for (int i = 0; i < 5; ++i)
            if (rng() % 2) set.add(i);
        auto rm = l->region_mask(set, r, true);
        Labels want(static_cast<std::size_t>(r.height()), std::vector<int>(static_cast<std::size_t>(r.width()), 0));
        for (int y = ry0; y < ry1; ++y)
            for (int x = rx0; x < rx1; ++x) want[y - y0][x - x0] = at(x, y) >= 0 && set.contains(at(x, y));
        EXPECT_EQ(dense_mask(*rm), want) << where;
    }
}

TEST(FillLayer, FillSpansAreClippedMaskedAndFiltered) {
    auto l = fill_from({{0, 0, 1, 1, -1, 2}, {2, 2, 2, 2, 2, 2}}, {0, 5, 6});
    // Logged spans are row, first column, last column, region, colour. The sink's columns run from
    // 1 to 5 with the end excluded, so region 0 shrinks to column 1 and region 2 drops out of row
    // 0. Column 4 has no region and gives no span.
    FillLogSink all(0, 5, 1, 5);
    l->emit_fills(all);
    EXPECT_EQ(all.spans, (std::vector<FillSpanLog>{{0, 1, 1, 0, 0}, {0, 2, 3, 1, 5}, {1, 1, 4, 2, 6}}));

    DrawOneBitRLERunArray mask(6, 2, 0);
    mask.line_row(0)->paint_span(1, 5, 1, rle_replace);
    // paint_span includes its last column. Row 1 is left open at columns 2 and 3, so region 2's
    // single run comes out as two fills.
    mask.line_row(1)->paint_span(0, 1, 1, rle_replace);
    mask.line_row(1)->paint_span(4, 5, 1, rle_replace);
    FillLogSink masked(0, 1, 0, 6);
    l->emit_fills_masked(mask, masked);
    EXPECT_EQ(masked.spans, (std::vector<FillSpanLog>{{0, 1, 1, 0, 0}, {0, 2, 3, 1, 5}, {0, 5, 5, 2, 6}, {1, 0, 1, 2, 6}, {1, 4, 5, 2, 6}}));
    RegionNumberSet only;
    only.add(1);
    FillLogSink filtered(0, 1, 0, 6);
    l->emit_fills_masked(mask, filtered, &only);
    EXPECT_EQ(filtered.spans, (std::vector<FillSpanLog>{{0, 2, 3, 1, 5}}));

    // Regions under a small mask placed at (3, 0), partly outside.
    DrawOneBitRLERunArray probe(4, 3, 1);
    // At (3, 0) the mask meets columns 3 to 5 of rows 0 and 1, where regions 1 and 2 lie. At (-3,
    // 1) just the pixel (0, 1) is left, which belongs to region 2.
    EXPECT_EQ(l->regions_under_mask(IntVector2(3, 0), probe)->numbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(l->regions_under_mask(IntVector2(-3, 1), probe)->numbers(), (std::vector<int>{2}));
}

TEST(FillLayer, EmptyViewAnswersAsAnEmptyLayer) {
    for (int index : {0, 1, 3}) {
        FillLayerView v(index, 5, 2);
        const IntRect all(2, 0, 0, 5);
        EXPECT_EQ(v.region_at(IntVector2(1, 1)), -1);
        EXPECT_EQ(v.nearest_region(IntVector2(1, 1), 4), -1);
        EXPECT_EQ(v.regions_inside(all)->count(), 0);
        EXPECT_EQ(v.regions_overlapping(all)->count(), 0);
        EXPECT_EQ(v.regions_of_colour_overlapping(0, all)->count(), 0);
        EXPECT_TRUE(v.colour_rect(nullptr, 0).is_empty());
        EXPECT_TRUE(v.region_rect(0).is_empty());
        const PalLColRef a = v.attribute_at(IntVector2(0, 0));
        EXPECT_EQ(a.palette_template(), system_pal_template());
        EXPECT_EQ(a.slot(), index == 0 ? SysUnpainted : SysOpaque) << index;
        EXPECT_EQ(v.region_attribute(2).slot(), a.slot());
        EXPECT_FALSE(v.suggest_fills(all)->has_regions());
        RegionSet into;
        // The 4 shows that links_of_list empties the set it is given.
        into.add(4);
        v.links_of_list({1, 2}, into);
        EXPECT_EQ(into.count(), 0);
        // The addresses match across two views, so the empty set is one shared object and does not
        // belong to a view.
        EXPECT_EQ(&v.links_of(1), &FillLayerView(0, 1, 1).links_of(2));
        EXPECT_FALSE(v.neighbour_map().has_regions());
        EXPECT_TRUE(v.colours_overlapping(all)->is_empty());
        auto m = v.colour_edge_mask(all, true);
        EXPECT_EQ(m->inq_width(), 5);
        EXPECT_EQ(m->inq_height(), 2);
        EXPECT_EQ(dense_of(*m), (Labels(2, std::vector<int>(5, 0))));
        FillLogSink sink(0, 1, 0, 5);
        v.emit_fills(sink);
        EXPECT_TRUE(sink.spans.empty());
    }
}
