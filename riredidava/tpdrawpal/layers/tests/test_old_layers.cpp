/*
 * Writes layer bodies in older stream layouts, reads them back through the current classes and
 * compares runs, pixels or regions with hand-worked values. Line runs go from a byte string
 * through DrawBeautyLineRLERunArray to a GrayscaleLayer, and old fill values go through
 * DrawBeautyFillRLERunArray to regions. The last test wraps the same line bodies in gray files and
 * opens them with GrayscalePyramid. The stream's version decides how a body is read, so it must
 * match the layout the test writes.
 */
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawBeautyFillRLERunArray.h"
#include "DrawBeautyLineRLERunArray.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "GrayscaleLayer.h"
#include "GrayscalePyramid.h"
#include "QORStreamErrManager.h"
#include "StreamRoundTrip.h"
#include "fill_model.h"
#include "gra_writer.h"
#include "old_layouts.h"

namespace {
using Runs = std::vector<std::pair<int, std::uint32_t>>;  // length, value

// A value of 0 to 255 is the tone of the whole run. The value 256 marks a per-pixel run, whose
// tones are held apart from the run list.
Runs runs_of(const DrawBeautyLineRLERunRow& r) {
    Runs out;
    for (const auto& run : r.runs()) out.emplace_back(run.length, run.value);
    return out;
}

std::vector<int> pixels(const GrayscaleLayer& l, int y) {
    const auto r = l.decoded_row(y);
    return std::vector<int>(r.begin(), r.end());
}

}  // namespace

// A positive integer n is a run of n per-pixel tones, -1 to -255 set the current tone, and
// anything lower is a run of length -v - 255. So -10 sets tone 10, -260 gives 5 pixels and -300
// gives 45, which with the first 3 fill the width of 53.
TEST(OldLineRuns, RowCodesFromVersion58) {
    struct Case {
        const char* name;
        int version, width;
        std::vector<int> ints;
        Runs runs;
    } cases[] = {
        {"per-pixel, tone, length codes", 85, 53, {3, -10, -260, -300}, {{3, 256}, {5, 10}, {45, 10}}},
        {"first integer skipped below 85", 84, 53, {77, 3, -10, -260, -300}, {{3, 256}, {5, 10}, {45, 10}}},
        {"first integer skipped at 58", 58, 4, {0, -300}, {{4, 255}}},
        {"tone starts at background, last run shortened", 99, 6, {-265}, {{6, 255}}},
    };
    // Lengths past the row end are shortened: -265 stands for 10 pixels but becomes 6 in a row of
    // 6. No tone was set before it, so the run has tone 255.
    for (const auto& c : cases) {
        const std::string bytes = roundtrip::write(true, [&](QOROStream& o) {
            old_layouts::beauty_body(o, c.width, 1, c.ints, "abc");
        }, c.version);
        roundtrip::Reading r(bytes);
        DrawBeautyLineRLERunArray l(r.in);
        ASSERT_EQ(r.in.error(), 0) << c.name;
        EXPECT_EQ(runs_of(*l.line_row(0)), c.runs) << c.name;
    }
    // Converted: tones in order, the runs of one tone repeated, empty runs dropped.
    const std::string bytes = roundtrip::write(true, [&](QOROStream& o) {
        // In row 0, -258 gives three pixels of the starting background, -7 and -255 are replaced
        // before any length uses them, and -3 with -259 gives four pixels of tone 3. The 0 then
        // selects tone 0 for one pixel: 2 + 3 + 4 + 1 = 10.
        old_layouts::beauty_body(o, 10, 2, {2, -258, -7, -255, -3, -259, 0, -256, 0, -265}, std::string("\x05\x06", 2));
    }, 90);
    roundtrip::Reading r(bytes);
    DrawBeautyLineRLERunArray l(r.in);
    ASSERT_EQ(r.in.error(), 0);
    auto g = l.to_grayscale_layer();
    EXPECT_EQ(pixels(*g, 0), (std::vector<int>{5, 6, 255, 255, 255, 3, 3, 3, 3, 0}));
    EXPECT_EQ(pixels(*g, 1), std::vector<int>(10, 0));
}

TEST(OldLineRuns, InlineRowsBefore58KeepTheirLastRun) {
    const std::string bytes = roundtrip::write(true, [&](QOROStream& o) {
        // Here each run carries its own tones. The high bit of 0x8002 marks two per-pixel tones,
        // while a plain 6 repeats the single byte 0x30.
        old_layouts::inline_body(o, 4, 2, {{{0x8002, "\x10\x20"}, {6, "\x30"}}, {{4, "\x40"}}});
    }, 57);
    roundtrip::Reading r(bytes);
    DrawBeautyLineRLERunArray l(r.in);
    ASSERT_EQ(r.in.error(), 0);
    // The stored runs add up to 8 in a row of 4, since this layout does not shorten the last one
    // on reading. The conversion has to cut it, leaving two pixels of 0x30.
    EXPECT_EQ(runs_of(*l.line_row(0)), (Runs{{2, 256}, {6, 0x30}}));
    EXPECT_EQ(runs_of(*l.line_row(1)), (Runs{{4, 0x40}}));
    auto g = l.to_grayscale_layer();
    EXPECT_EQ(g->width(), 4);
    EXPECT_EQ(pixels(*g, 0), (std::vector<int>{0x10, 0x20, 0x30, 0x30}));  // never past the row
    EXPECT_EQ(pixels(*g, 1), (std::vector<int>{0x40, 0x40, 0x40, 0x40}));
}

TEST(OldLineRuns, WindowDropsRowsAndColumnsAndPadsWithBackground) {
    // Row 0: per-pixel 2 (tones 1, 2), then 2 of 9. Row 1: per-pixel 4 (tones 3..6).
    const std::string bytes = roundtrip::write(true, [&](QOROStream& o) {
        old_layouts::beauty_body(o, 4, 2, {2, -9, -257, 4}, std::string("\x01\x02\x03\x04\x05\x06", 6));
    }, 90);
    roundtrip::Reading r(bytes);
    // The rectangle is end row, start row, start column, end column, with ends exclusive: 3 - 1 =
    // 2 rows and 3 - (-1) = 4 columns.
    DrawBeautyLineRLERunArray l(r.in, IntRect(3, 1, -1, 3));  // rows 1 and 2, columns -1 .. 2
    ASSERT_EQ(r.in.error(), 0);
    EXPECT_EQ(l.inq_width(), 4);
    EXPECT_EQ(l.inq_height(), 2);
    auto g = l.to_grayscale_layer();
    // Row 0 is dropped, yet its two per-pixel tones must still be passed over, or row 1 would
    // start at tone 1 instead of 3. Column -1 lies outside the drawing and becomes 255, and column
    // 3 with tone 6 is cut off.
    EXPECT_EQ(pixels(*g, 0), (std::vector<int>{255, 3, 4, 5}));
    // Source row 2 does not exist, so the whole row is background.
    EXPECT_EQ(pixels(*g, 1), (std::vector<int>{255, 255, 255, 255}));
}

// The first body asks for 4 + 4 per-pixel tones and supplies two; the second ends after one
// integer. Both must set the stream error and still leave an array that can be converted.
TEST(OldLineRuns, DamagedBodiesFailTheRead) {
    struct Case {
        const char* name;
        std::vector<int> ints;
        std::string tones;
    } cases[] = {
        {"per-pixel runs past the tone bytes", {4, 4}, "ab"},
        {"stream ends inside a row", {2}, ""},
    };
    for (const auto& c : cases) {
        const std::string bytes = roundtrip::write(true, [&](QOROStream& o) {
            o.store(IntRect(2, 0, 0, 4));
            for (int v : c.ints) o << v;
            // The tone buffer is left out entirely when empty, so the second case really ends
            // inside the row data.
            if (!c.tones.empty()) {
                ByteBuffer b(static_cast<int>(c.tones.size()));
                std::copy(c.tones.begin(), c.tones.end(), b.data());
                o << b;
            }
        }, 90);
        roundtrip::Reading r(bytes);
        DrawBeautyLineRLERunArray l(r.in);
        EXPECT_NE(r.in.error(), 0) << c.name;
        auto g = l.to_grayscale_layer();  // background rows, nothing read from outside
        EXPECT_EQ(pixels(*g, 1), std::vector<int>(4, 255)) << c.name;
    }
}

// Each pair is a count and a value, and each row starts with a new pair. An overrunning count is
// not carried over: {9, 3} fills the five pixels of row 0 and {5, 8} begins row 1. Values not
// reached before the stream ends stay 0.
TEST(OldFillArray, PairsFillRowsWithoutPassingTheirEnd) {
    struct Case {
        const char* name;
        std::vector<int> ints;
        bool fails;
        std::vector<int> rows;
    } cases[] = {
        {"counts and values", {2, 7, 3, 9, 5, 1}, false, {7, 7, 9, 9, 9, 1, 1, 1, 1, 1}},
        {"a count of 0 or less sets one value", {0, 4, -3, 5, 3, 6, 5, 2}, false, {4, 5, 6, 6, 6, 2, 2, 2, 2, 2}},
        {"overrunning count is cut at the row end", {9, 3, 5, 8}, false, {3, 3, 3, 3, 3, 8, 8, 8, 8, 8}},
        {"stream ends in a row", {2, 7}, true, {7, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::string bytes = roundtrip::write(true, [&](QOROStream& o) {
            o.store(IntRect(2, 0, 0, 5));
            for (int v : c.ints) o << v;
        });
        roundtrip::Reading r(bytes);
        DrawBeautyFillRLERunArray a(r.in);
        EXPECT_EQ(r.in.error() != 0, c.fails) << c.name;
        // Asserted before the copy below, which reads both rows as one block of 2 x 5 values
        // starting at row 0.
        ASSERT_EQ(a.width(), 5);
        std::vector<int> got(a.row_values(0), a.row_values(0) + 10);
        EXPECT_EQ(got, c.rows) << c.name;
    }
    // This is a header alone, claiming 60000 x 60000 = 3,600,000,000 pixels, more than a signed
    // 32-bit integer can hold. The read must fail and leave width 0.
    roundtrip::Reading huge(roundtrip::write(true, [](QOROStream& o) { o.store(IntRect(60000, 0, 0, 60000)); }));
    DrawBeautyFillRLERunArray refused(huge.in);
    EXPECT_NE(huge.in.error(), 0);
    EXPECT_EQ(refused.width(), 0);

    testing::internal::CaptureStderr();
    // The old format can be read but not written, so storing only reports a message on the error
    // stream.
    const std::string stored = roundtrip::write(false, [&](QOROStream& o) { DrawBeautyFillRLERunArray(2, 2).storer(o); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DrawBeautyFillRLERunArray::storer(QOROStream&): cannot store old format\n");
}

TEST(OldFillArray, ConvertsUnderAMaskIntoCompactedRegions) {
    DrawBeautyFillRLERunArray a(5, 2);
    // The value 40 occurs in two separate places. They must end up in one region, because pixels
    // are grouped by value and not by whether they touch.
    const int values[2][5] = {{40, 40, 7, 7, 7}, {9, 9, 9, 40, 40}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) a.row_values(y)[x] = static_cast<std::int16_t>(values[y][x]);
    DrawOneBitRLERunArray mask(5, 2, 1);
    // Clears column 1 of row 0. The value 40 there is ignored, but the same region survives
    // through column 0 and row 1.
    mask.line_row(0)->paint_span(1, 1, 0, rle_replace);
    DrawFillRLERunArray l(a, mask);
    const Labels lab = labels_of(l);
    // Background pixels have no region; the rest keep their groups, renumbered 0 .. n - 1.
    EXPECT_EQ(lab[0][1], -1);
    EXPECT_EQ(lab[0][0], lab[1][3]);
    EXPECT_EQ(lab[0][2], lab[0][4]);
    EXPECT_NE(lab[0][0], lab[0][2]);
    EXPECT_EQ(l.colour_map().count(), 3);
    // Three values remain, 40, 7 and 9, so regions 0 to 2 are taken and the next free number is 3.
    EXPECT_EQ(l.colour_map().next_region(), 3);
    // Each region is coloured with its old number.
    EXPECT_EQ(l.colour_of(lab[0][0]), 40);
    EXPECT_EQ(l.colour_of(lab[0][2]), 7);
    EXPECT_EQ(l.colour_of(lab[1][0]), 9);
    // The bounds enclose both parts of the region, from column 0 in row 0 to column 4 in row 1,
    // written with exclusive ends.
    EXPECT_EQ(l.bounds_of(lab[0][0]), IntRect(2, 0, 0, 5));
}

TEST(OldLineRuns, GrayscaleMembersOfOlderVersionsConvert) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("old_gra_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Below version 85 every row starts with an integer that is skipped.
    auto body_at = [](int version) {
        // The version is captured by value because the returned function is called after body_at
        // has ended.
        return [version](QOROStream& o) {
            std::vector<int> ints = {2, -9, -257, 4};
            // The extra 0 stands before each of the two rows, at the front and before the 4.
            // Without it a reader of version 70 would skip a real code.
            if (version < 85) ints = {0, 2, -9, -257, 0, 4};
            old_layouts::beauty_body(o, 4, 2, ints, std::string("\x01\x02\x03\x04\x05\x06", 6));
        };
    };
    const std::vector<int> row0 = {1, 2, 9, 9}, row1 = {3, 4, 5, 6};
    struct Case {
        const char* name;
        std::string file;
        bool has_path;
    } cases[] = {
        {"version 58: one level, no index", old_layouts::beauty_object(58, body_at(58)), false},
        {"level of version 90, in place", gra::file(121, gra::size(4, 2), {roundtrip::write(true, body_at(90), 90)}), true},
        {"level of version 70, an object", gra::file(121, gra::size(4, 2), {old_layouts::beauty_object(70, body_at(70), false)}), true},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / "o.gra").string();
        std::ofstream(path, std::ios::binary) << c.file;
        QORStreamErrManager errors;
        GrayscalePyramid p(QORString(path.c_str()), nullptr, nullptr, nullptr, 0, &errors, 0, 255);
        EXPECT_EQ(errors.error(), 0) << c.name;
        ASSERT_EQ(p.best_loaded_level(0), 0) << c.name;
        EXPECT_EQ(pixels(*p.level(0), 0), row0) << c.name;
        EXPECT_EQ(pixels(*p.level(0), 1), row1) << c.name;
        EXPECT_EQ(p.path().text() != nullptr, c.has_path) << c.name;
        // Two levels are reported even though each file stores one, so the count does not come
        // from the stored levels.
        EXPECT_EQ(p.level_count(), 2) << c.name;
        // With a region the old forms are cut like the new.
        const IntRect region(2, 0, 1, 3);
        GrayscalePyramid cut(QORString(path.c_str()), nullptr, nullptr, &region, 0, &errors, 0, 255);
        // The cut is checked only where the pyramid keeps a path. Columns 1 and 2 are selected,
        // which turns row 1 from 3 4 5 6 into 4 5.
        if (c.has_path) {
            ASSERT_EQ(cut.best_loaded_level(0), 0) << c.name;
            EXPECT_EQ(pixels(*cut.level(0), 1), (std::vector<int>{4, 5})) << c.name;
        }
    }
    fs::remove_all(dir);
}
