/*
 * Runs the same layer work on two threads at once to show that sharing the pools of run nodes
 * corrupts neither side. Each worker builds its own layers, compares them after a round trip or
 * conversion, and lets them drop at the end of the round, so nodes keep going back and being
 * reused. A worker reports through its own flag and stops at the first mismatch; the flags are
 * read only after both joins, which makes that access free of races.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DrawBeautyLineRLERunArray.h"
#include "DrawFillRLERunArray.h"
#include "GrayscaleLayer.h"
#include "old_layouts.h"
#include "DrawOneBitRLERunArray.h"
#include "StreamRoundTrip.h"
#include "layer_model.h"

// The run-node pool is shared: the render worker builds and drops layers while
// the interface thread edits its own.
TEST(RunNodePoolThreads, LayersAreBuiltEditedAndDroppedOnTwoThreads) {
    auto work = [](int seed, bool* ok) {
        for (int round = 0; round < 60; ++round) {
            DrawOneBitRLERunArray l(64, 16, 0);
            // Paints single pixels five apart, which gives many short runs and so many nodes. With
            // seed 1, row 0 gets 1, 6, 11 and so on up to 61; the seed keeps the two threads from
            // building equal rows.
            for (int y = 0; y < 16; ++y)
                for (int x = (seed + y) % 5; x < 64; x += 5) l.line_row(y)->paint_span(x, x + 1, 1, rle_or);
            DrawOneBitRLERunArray d(l, 1.5);
            auto back = roundtrip::round_trip<DrawOneBitRLERunArray>(true, &d);
            if (!back.object || dense_of(*back.object) != dense_of(d) || !rows_well_formed(*back.object)) {
                *ok = false;
                return;
            }
        }
    };
    bool ok_a = true, ok_b = true;
    std::thread a(work, 1, &ok_a), b(work, 2, &ok_b);
    a.join();
    b.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}

// Fill rows share their own node pool the same way.
TEST(RunNodePoolThreads, FillLayersAreBuiltRenumberedAndDroppedOnTwoThreads) {
    auto work = [](int seed, bool* ok) {
        for (int round = 0; round < 40; ++round) {
            DrawFillRLERunArray l(48, 12);
            std::vector<DrawFillRLERunRow::Pairs> rows;
            for (int y = 0; y < 12; ++y) {
                DrawFillRLERunRow::Pairs p;
                // Eight runs of 6 fill the width of 48. Neighbouring runs differ, because a step
                // of 6 modulo 7 never lands on the same number: seed 1 gives 1, 0, 6, 5, 4, 3, 2,
                // 1 in row 0.
                for (int x = 0; x < 48; x += 6) p.emplace_back(6, static_cast<std::uint16_t>((x + y + seed) % 7));
                rows.push_back(p);
            }
            DrawFillRLERunArray f(48, 12, rows, nullptr);
            // The modulo above yields regions 0 to 6, so the map needs these seven.
            for (int r = 0; r < 7; ++r) f.colour_map().add_numbered(r, IntRect(), r);
            f.neighbour_map();
            f.compact();
            auto back = roundtrip::round_trip<DrawFillRLERunArray>(true, &f);
            if (!back.object || back.object->fill_row(11)->to_pairs() != f.fill_row(11)->to_pairs()) {
                *ok = false;
                return;
            }
        }
    };
    bool ok_a = true, ok_b = true;
    std::thread a(work, 1, &ok_a), b(work, 2, &ok_b);
    a.join();
    b.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}

// Anti-aliased line rows of old files are read and converted by the loader
// while other layers are edited.
TEST(RunNodePoolThreads, OldLineRunsAreReadAndConvertedOnTwoThreads) {
    // Built once before the threads start and only read by them. Each of the 16 rows has five run
    // numbers and three of the 48 value bytes.
    const std::string bytes = roundtrip::write(true, [](QOROStream& o) {
        std::vector<int> ints;
        for (int y = 0; y < 16; ++y)
            for (int x : {3, -10, -261, -4, -264}) ints.push_back(x);
        old_layouts::beauty_body(o, 18, 16, ints, std::string(48, '\x40'));
    }, 90);
    auto work = [&](bool* ok) {
        for (int round = 0; round < 60; ++round) {
            roundtrip::Reading r(bytes);
            DrawBeautyLineRLERunArray l(r.in);
            auto g = l.to_grayscale_layer();
            // Looks at the last pixel of the last row, which comes out right only if the rows
            // before it were consumed correctly.
            if (r.in.error() != 0 || g->decoded_row(15)[17] != 4) {
                *ok = false;
                return;
            }
        }
    };
    bool ok_a = true, ok_b = true;
    std::thread a(work, &ok_a), b(work, &ok_b);
    a.join();
    b.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}
