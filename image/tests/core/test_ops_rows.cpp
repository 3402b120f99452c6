// InsertLine, Extract, GrossRotate and CrossImage on bitmaps, run-length and
// disk images.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DiskImage.h"
#include "test_ops_support.h"

using namespace ops_test;

namespace {

// Hands image over to apply, which may return a different object, so callers must go on with the
// returned pointer and not with the one they passed in. No length travels with pixels: the buffer
// has to hold a full row of the image in the given colour space.
QORImage_VBC* insert_line(QORImage_VBC* image, int index, const unsigned char* pixels, int colour_space) {
    ImageOpFrontEndOf<InsertLineOp> op;
    op.row_index = index;
    op.row_pixels = pixels;
    op.colour_space = colour_space;
    return op.apply(image);
}

// Goes through apply_to_copy, so the source stays with the caller and can be rotated again for the
// next case. The result is a new image that the caller must own, which the tests do by wrapping it
// in as<>.
QORImage_VBC* rotated(QORImage_VBC* image, int turns) {
    ImageOpFrontEndOf<GrossRotateOp> op;
    op.quarter_turns = turns;
    return op.apply_to_copy(image);
}

}  // namespace

TEST(InsertLineOp, BitmapRowIndexCountsFromTheBottom) {
    // 4 x 3 RGB: index 0 is memory row 2, the last 12 bytes.
    const Bytes row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto b = bitmap(4, 3, QORBitmap::RGB8, Bytes(36, 0));
    // Ownership leaves the smart pointer before the call because apply takes the image over. The
    // next check proves that the same object came back, and only then does b take it again.
    QORBitmap* raw = b.release();
    ASSERT_EQ(insert_line(raw, 0, row.data(), QORImageDescriptor::RGB), raw);
    b.reset(raw);
    // Two untouched rows of 4 x 3 = 12 bytes come first in memory, then the inserted row.
    Bytes expected(24, 0);
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(bytes_of(*b), expected);
}

// Each grey byte lands on the first byte of its pixel, at offsets 0 and 3 here. The other two
// bytes of each pixel keep their 50, so the row is neither spread over the channels nor packed
// together.
TEST(InsertLineOp, GreyRowIntoColourBitmapWritesOneBytePerPixel) {
    const Bytes grey = {7, 8};
    QORBitmap* raw = bitmap(2, 1, QORBitmap::RGB8, Bytes(6, 50)).release();
    std::unique_ptr<QORBitmap> b(static_cast<QORBitmap*>(insert_line(raw, 0, grey.data(), QORImageDescriptor::GREY)));
    EXPECT_EQ(bytes_of(*b), (Bytes{7, 50, 50, 8, 50, 50}));
}

TEST(InsertLineOp, MismatchAndOutOfRangeChangeNothing) {
    // A 2 pixel RGB row needs 6 bytes. The buffer is longer and filled with 9, which differs from
    // the image's 1, so a stray write shows up in the comparison.
    const Bytes row(32, 9);
    struct Case {
        int index, colour_space;
        const char* message;
    } cases[] = {
        {0, QORImageDescriptor::BGR, "Insert Line depth failure\n"},
        {-1, QORImageDescriptor::RGB, ""},
        {2, QORImageDescriptor::RGB, ""},
        {1000000, QORImageDescriptor::GREY, ""},
    };
    // Each case gets a new bitmap, so a change made by one cannot hide in the next. With two rows
    // the valid indices are 0 and 1, which puts -1, 2 and 1000000 outside on both sides.
    for (const Case& c : cases) {
        QORBitmap* raw = bitmap(2, 2, QORBitmap::RGB8, Bytes(12, 1)).release();
        testing::internal::CaptureStderr();
        std::unique_ptr<QORBitmap> b(static_cast<QORBitmap*>(insert_line(raw, c.index, row.data(), c.colour_space)));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bytes_of(*b), Bytes(12, 1)) << c.index;
        if (*c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

// The list given to runs starts at the top, so {9, 9, 9} is row 1 and {8, 8, 8} is row 0. Index 1
// therefore replaces the first list entry, while index 2 lies one past the end and must change
// nothing.
TEST(InsertLineOp, RunLengthRowReplacedAndOutOfRangeIgnored) {
    const Bytes row = {1, 2, 3};
    RunLengthImage* raw = runs(3, {{9, 9, 9}, {8, 8, 8}}).release();
    raw = static_cast<RunLengthImage*>(insert_line(raw, 1, row.data(), QORImageDescriptor::GREY));
    raw = static_cast<RunLengthImage*>(insert_line(raw, 2, row.data(), QORImageDescriptor::GREY));
    std::unique_ptr<RunLengthImage> image(raw);
    EXPECT_EQ(rows_of(*image), (std::vector<Bytes>{{1, 2, 3}, {8, 8, 8}}));
}

TEST(InsertLineOp, DiskImageWritesTheRowIntoTheFile) {
    const QORImageDescriptor grey(QORImageDescriptor::KIND_DISK, QORImageDescriptor::GREY, 8, false, true);
    const Bytes rows = {1, 2, 3, 4, 5, 6};
    DiskImage* disk = DiskImage::create_temporary(3, 2, grey, rows.data());
    ASSERT_NE(disk, nullptr);
    const std::string path = disk->path().text();
    const Bytes row = {7, 8, 9};
    // Index 0 is the bottom row here too, yet read_row counts from the top: the new row is read
    // back as row 1. Index 5 is beyond the two rows and must leave the file as it is.
    disk = static_cast<DiskImage*>(insert_line(disk, 0, row.data(), QORImageDescriptor::GREY));
    disk = static_cast<DiskImage*>(insert_line(disk, 5, row.data(), QORImageDescriptor::GREY));
    Bytes top(3), bottom(3);
    ASSERT_TRUE(disk->read_row(0, top.data()));
    ASSERT_TRUE(disk->read_row(1, bottom.data()));
    EXPECT_EQ(top, (Bytes{1, 2, 3}));
    EXPECT_EQ(bottom, row);
    delete disk;
}

// The expected pixels fix the rounding of the corner: -1.6 starts at column -1 and -1.2 at column
// 0, which fits adding 0.5 and cutting towards zero (-1.1 to -1, -0.7 to 0). In the fourth case y
// = 1 is the top source row and y = 2 lies above the picture, so 255, 255 comes before 20, 30.
TEST(ExtractOp, RectanglesRoundToPixelsAndOutsideIs255) {
    // 3 x 2 grey: top row 10, 20, 30; bottom row 40, 50, 60.
    struct Case {
        Vector2 a, b;
        int w, h;
        Bytes expected;
    } cases[] = {
        {{-1.6, 0}, {2.4, 2}, 4, 2, {255, 10, 20, 30, 255, 40, 50, 60}},
        {{-1.2, 0}, {2.8, 2}, 4, 2, {10, 20, 30, 255, 40, 50, 60, 255}},
        {{0.4, 0.4}, {2.4, 1.4}, 2, 1, {40, 50}},
        {{1, 1}, {3, 3}, 2, 2, {255, 255, 20, 30}},
        {{-5, -5}, {-3, -4}, 2, 1, {255, 255}},
    };
    auto src = bitmap(3, 2, QORBitmap::GREY8, {10, 20, 30, 40, 50, 60});
    // This is the same picture as the bitmap, so one table of expected bytes serves both kinds.
    auto rl = runs(3, {{10, 20, 30}, {40, 50, 60}});
    for (const Case& c : cases) {
        ImageOpFrontEndOf<ExtractOp> op;
        op.rect = QORRectangle(c.a, c.b);
        auto out = as<QORBitmap>(op.apply_to_copy(src.get()));
        ASSERT_TRUE(out);
        ASSERT_EQ(out->width(), c.w);
        ASSERT_EQ(out->height(), c.h);
        EXPECT_EQ(bytes_of(*out), c.expected);
        auto rout = as<RunLengthImage>(op.apply_to_copy(rl.get()));
        ASSERT_TRUE(rout);
        // Joining the decoded rows from the top gives the same order as the bitmap's memory.
        Bytes flat;
        for (const Bytes& r : rows_of(*rout)) flat.insert(flat.end(), r.begin(), r.end());
        EXPECT_EQ(flat, c.expected);
    }
    // All cases ran on the same source, so it must still hold its first values.
    EXPECT_EQ(bytes_of(*src), (Bytes{10, 20, 30, 40, 50, 60}));
}

// Coordinates of 1e300 do not fit in an int, so no usable size can come from them. Either a null
// pointer or an image that reports itself invalid is accepted, and delete copes with both.
TEST(ExtractOp, HostileRectangleGivesNoImageAndNoCrash) {
    auto src = bitmap(3, 2, QORBitmap::GREY8, Bytes(6, 1));
    ImageOpFrontEndOf<ExtractOp> op;
    op.rect = QORRectangle(Vector2(-1e300, 0), Vector2(1e300, 1e300));
    QORImage_VBC* out = op.apply_to_copy(src.get());
    EXPECT_TRUE(out == nullptr || !out->is_valid());
    delete out;
}

// One turn is counter-clockwise: the right column, F over C, becomes the top row F C. Turn counts
// work modulo four, negative ones included, so 5 equals 1, -1 equals 3 and -2 equals 2.
TEST(GrossRotateOp, QuarterTurnsOnEveryKind) {
    // 3 x 2: bottom row A B C, top row D E F.
    enum : unsigned char { A = 1, B, C, D, E, F };
    const Bytes src = {D, E, F, A, B, C};
    struct Case {
        int turns, w, h;
        Bytes expected;  // memory order
    } cases[] = {
        {0, 3, 2, {D, E, F, A, B, C}},  {1, 2, 3, {F, C, E, B, D, A}},  {2, 3, 2, {C, B, A, F, E, D}},
        {3, 2, 3, {A, D, B, E, C, F}},  {5, 2, 3, {F, C, E, B, D, A}},  {-2, 3, 2, {C, B, A, F, E, D}},
        {-1, 2, 3, {A, D, B, E, C, F}},
    };
    auto grey = bitmap(3, 2, QORBitmap::GREY8, src);
    auto rl = runs(3, {{D, E, F}, {A, B, C}});
    Bytes rgb;
    // The three channels of a pixel get different values (1 becomes 1, 11, 21), so a rotation that
    // moved bytes instead of whole pixels would fail.
    for (unsigned char v : src) rgb.insert(rgb.end(), {v, static_cast<unsigned char>(v + 10), static_cast<unsigned char>(v + 20)});
    const QORImageDescriptor disk_rgb(QORImageDescriptor::KIND_DISK, QORImageDescriptor::RGB, 8, false, true);
    std::unique_ptr<DiskImage> disk(DiskImage::create_temporary(3, 2, disk_rgb, rgb.data()));
    ASSERT_TRUE(disk);
    for (const Case& c : cases) {
        auto out = as<QORBitmap>(rotated(grey.get(), c.turns));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), c.w);
        EXPECT_EQ(out->height(), c.h);
        EXPECT_EQ(bytes_of(*out), c.expected) << "bitmap, turns " << c.turns;

        auto rout = as<RunLengthImage>(rotated(rl.get(), c.turns));
        ASSERT_TRUE(rout);
        Bytes flat;
        for (const Bytes& r : rows_of(*rout)) flat.insert(flat.end(), r.begin(), r.end());
        EXPECT_EQ(flat, c.expected) << "run-length, turns " << c.turns;

        auto dout = as<QORBitmap>(rotated(disk.get(), c.turns));
        ASSERT_TRUE(dout);
        // A disk image is rotated into a bitmap in memory, even for zero turns.
        EXPECT_EQ(dout->image_descriptor().kind(), QORImageDescriptor::KIND_BITMAP);
        Bytes expected_rgb;
        for (unsigned char v : c.expected)
            expected_rgb.insert(expected_rgb.end(), {v, static_cast<unsigned char>(v + 10), static_cast<unsigned char>(v + 20)});
        EXPECT_EQ(bytes_of(*dout), expected_rgb) << "disk, turns " << c.turns;
    }
}

// The source is 3 x 2, so one and three turns change its size while none and two keep it.
// Whichever image apply returns must match the one that apply_to_copy makes.
TEST(GrossRotateOp, RunLengthApplyTurnsInPlaceOrReplaces) {
    for (int turns : {0, 1, 2, 3}) {
        RunLengthImage* raw = runs(3, {{1, 2, 3}, {4, 5, 6}}).release();
        ImageOpFrontEndOf<GrossRotateOp> op;
        op.quarter_turns = turns;
        auto out = as<RunLengthImage>(op.apply(raw));
        ASSERT_TRUE(out);
        // The first image now belongs to the operation, so the comparison starts from a second one
        // with the same rows.
        auto reference = runs(3, {{1, 2, 3}, {4, 5, 6}});
        auto expected = as<RunLengthImage>(rotated(reference.get(), turns));
        EXPECT_EQ(rows_of(*out), rows_of(*expected)) << turns;
    }
}

TEST(GrossRotateOp, AbsentRunLengthRowsReadAsBackground) {
    auto image = std::make_unique<RunLengthImage>(2, 2);
    const Bytes bottom = {1, 2};
    // Only the bottom row is set; row 1 stays absent.
    image->set_row(0, new RunLengthRow(bottom.data(), 2, 1));
    for (int turns : {1, 2, 3}) {
        auto out = as<RunLengthImage>(rotated(image.get(), turns));
        ASSERT_TRUE(out);
        // Counting is enough: the set pixels are 1 and 2, so the value 255 can come only from the
        // two pixels of the absent row, wherever the turn puts them.
        int background = 0;
        for (const Bytes& r : rows_of(*out))
            for (unsigned char v : r) background += v == 255;
        EXPECT_EQ(background, 2) << turns;
    }
}

// The mark covers 5 x 5 pixels, two on each side of the rounded position, and repaints all of
// them: white with a black plus in the middle. In a 5 x 5 bitmap only the centre (2, 2) fits. So
// 1.5 rounds to 2 and is drawn, 2.5 rounds to 3 and would need column 5, and y = 1 would need row
// -1. A mark that does not fit is left out whole, not clipped.
TEST(CrossImageOp, MarkDrawnOnlyWhenTheSquareFits) {
    const Bytes mark = {
        255, 255, 255, 255, 255,  //
        255, 255, 0,   255, 255,  //
        255, 0,   0,   0,   255,  //
        255, 255, 0,   255, 255,  //
        255, 255, 255, 255, 255,
    };
    struct Case {
        double x, y;
        bool drawn;
    } cases[] = {{2, 2, true}, {1.5, 2, true}, {2.4, 1, false}, {2.5, 2, false}, {-2, 2, false}, {1e300, 2, false}};
    for (const Case& c : cases) {
        QORBitmap* raw = bitmap(5, 5, QORBitmap::GREY8, Bytes(25, 100)).release();
        ImageOpFrontEndOf<CrossImageOp> op;
        op.position = Vector2(c.x, c.y);
        auto out = as<QORBitmap>(op.apply(raw));
        ASSERT_TRUE(out);
        EXPECT_EQ(bytes_of(*out), c.drawn ? mark : Bytes(25, 100)) << c.x << "," << c.y;
    }
    // Only grey bitmaps without alpha take the mark.
    QORBitmap* rgb = bitmap(5, 5, QORBitmap::RGB8, Bytes(75, 100)).release();
    ImageOpFrontEndOf<CrossImageOp> op;
    // This position does draw on a grey bitmap of the same size, so the pixel type alone explains
    // the unchanged bytes.
    op.position = Vector2(2, 2);
    auto out = as<QORBitmap>(op.apply(rgb));
    EXPECT_EQ(bytes_of(*out), Bytes(75, 100));
}
