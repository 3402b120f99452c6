// SubSample on every kind, the Reduce operation and the PixOpReduce pixel
// operation behind it.
#include <gtest/gtest.h>

#include <string>

#include "DiskImage.h"
#include "PixOpReduce.h"
#include "QORPixmap.h"
#include "test_ops_support.h"

using namespace ops_test;

namespace {

// The source stays with the caller, and the sampled image comes back as a new one for the caller
// to own. The target size is free in both directions, so it can enlarge as well as shrink.
QORImage_VBC* sub_sampled(QORImage_VBC* image, int w, int h) {
    ImageOpFrontEndOf<SubSampleOp> op;
    op.target_width = w;
    op.target_height = h;
    return op.apply_to_copy(image);
}

// A level stands for one halving of width and height. The result may be null when the image is
// refused, so callers check it before use.
QORImage_VBC* reduced(QORImage_VBC* image, int level) {
    ImageOpFrontEndOf<ReduceOp> op;
    op.level = level;
    return op.apply_to_copy(image);
}

// Each byte holds its own offset, so an expected value names the source position it came from.
// This holds up to n = 256, after which the cast wraps.
Bytes iota(int n) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[size_t(i)] = static_cast<unsigned char>(i);
    return b;
}

}  // namespace

// Target index i reads source index i * source / target, cut to an integer. From 4 to 2 that gives
// 0 and 2; from 3 to 2 it gives 0 and 1 (1.5 cut); from 2 to 4 it gives 0, 0, 1, 1. Pixels are
// copied as they are, never averaged.
TEST(SubSampleOp, PicksRowsAndColumnsByTruncatedIndex) {
    struct Case {
        int type, w, h, tw, th;
        Bytes src, expected;
    } cases[] = {
        // 4 x 4 grey to 2 x 2: rows and columns 0 and 2.
        {QORBitmap::GREY8, 4, 4, 2, 2, iota(16), {0, 2, 8, 10}},
        // 2 x 2 RGB to 4 x 4: 2 x 2 blocks.
        {QORBitmap::RGB8, 2, 2, 4, 4, iota(12),
         {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5,
          6, 7, 8, 6, 7, 8, 9, 10, 11, 9, 10, 11, 6, 7, 8, 6, 7, 8, 9, 10, 11, 9, 10, 11}},
        // RGBA copies whole words; 3 -> 2 takes columns 0 and 1.
        {QORBitmap::RGBA8, 3, 1, 2, 1, iota(12), {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        auto src = bitmap(c.w, c.h, c.type, c.src);
        auto out = as<QORBitmap>(sub_sampled(src.get(), c.tw, c.th));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->type(), c.type);
        EXPECT_EQ(bytes_of(*out), c.expected);
    }
}

// The direction of counting decides which rows survive. Counted from the bottom, rows 0 and 2 are
// {0, 1} and {20, 21}; a bitmap with the same picture counts from the top and would keep {30, 31}
// and {10, 11}.
TEST(SubSampleOp, RunLengthRowsCountFromTheBottom) {
    // Height 4 to 2: the top target row is run-length row 2, the bottom one row 0.
    auto image = runs(2, {{30, 31}, {20, 21}, {10, 11}, {0, 1}});
    auto out = as<QORBitmap>(sub_sampled(image.get(), 2, 2));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->type(), QORBitmap::GREY8);
    EXPECT_EQ(bytes_of(*out), (Bytes{20, 21, 0, 1}));
    // An absent source row gives background, never unset pixels.
    auto sparse = std::make_unique<RunLengthImage>(2, 2);
    auto out2 = as<QORBitmap>(sub_sampled(sparse.get(), 2, 2));
    ASSERT_TRUE(out2);
    EXPECT_EQ(bytes_of(*out2), Bytes(4, 255));
}

// Disk rows count from the top as in a bitmap, so the picks are rows 0 and 2 with columns 0 and 2,
// the same result as the grey bitmap case. The output is a bitmap in memory, not another disk
// image.
TEST(SubSampleOp, DiskImageReadsTheRowsItPicks) {
    const QORImageDescriptor grey(QORImageDescriptor::KIND_DISK, QORImageDescriptor::GREY, 8, false, true);
    const Bytes rows = iota(16);
    std::unique_ptr<DiskImage> disk(DiskImage::create_temporary(4, 4, grey, rows.data()));
    ASSERT_TRUE(disk);
    auto out = as<QORBitmap>(sub_sampled(disk.get(), 2, 2));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->image_descriptor().kind(), QORImageDescriptor::KIND_BITMAP);
    EXPECT_EQ(bytes_of(*out), (Bytes{0, 2, 8, 10}));
}

TEST(SubSampleOp, UnsupportedTypeReportsAndLeavesNoUnsetPixels) {
    // The source is filled with 77 so that copied pixels could not pass for the zeros expected
    // below.
    auto src = bitmap(2, 2, QORBitmap::GREY_ALPHA8, Bytes(8, 77));
    testing::internal::CaptureStderr();
    auto out = as<QORBitmap>(sub_sampled(src.get(), 2, 2));
    const std::string err = testing::internal::GetCapturedStderr();
    // The search compares the text letter by letter, so its spelling here must stay the same as in
    // the message the operation prints.
    EXPECT_NE(err.find("SubSmapleOp::get_pixel_sampled default reached!\n"), std::string::npos) << err;
    ASSERT_TRUE(out);
    // The result exists with its full 2 x 2 x 2 bytes, all zero: the failure is reported on stderr
    // and not through a null pointer.
    EXPECT_EQ(bytes_of(*out), Bytes(8, 0));
}

// Level zero must give separate pixel storage, since the caller owns the copy independently of the
// source. At level one each output is the mean of a 2 x 2 block with the fraction dropped: 10 / 4
// gives 2 and 18 / 4 gives 4.
TEST(ReduceOp, LevelZeroCopiesAndEachLevelHalvesRoundingUp) {
    auto src = bitmap(4, 4, QORBitmap::GREY8, iota(16));
    auto same = as<QORBitmap>(reduced(src.get(), 0));
    ASSERT_TRUE(same);
    EXPECT_NE(same->data(), src->data());
    EXPECT_EQ(bytes_of(*same), iota(16));
    auto half = as<QORBitmap>(reduced(src.get(), 1));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 2);
    EXPECT_EQ(half->height(), 2);
    // (0 + 1 + 4 + 5) / 4, (2 + 3 + 6 + 7) / 4, ...
    EXPECT_EQ(bytes_of(*half), (Bytes{2, 4, 10, 12}));
    EXPECT_EQ(bytes_of(*src), iota(16));
}

TEST(ReduceOp, ColourSpaceViewedLargerThanItsPixelsIsRefused) {
    // An 8-bit three-component space (4) without alpha has no bitmap type: it
    // would be viewed as RGBA, one byte per pixel more than it holds.
    const QORImageDescriptor d(QORImageDescriptor::KIND_BITMAP, 4, 8, false, true);
    // Capture starts before the bitmap is built, so output from the constructor and from the
    // reduction is both kept out of the test log. The text itself is not checked.
    testing::internal::CaptureStderr();
    QORBitmap src(4, 4, d);
    // The bitmap itself must be valid, otherwise the null result below could come from a bad
    // source and would say nothing about the refusal.
    ASSERT_TRUE(src.is_valid());
    QORImage_VBC* out = reduced(&src, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, nullptr);
    delete out;
}

namespace {

// A pixmap of the type filled with values in memory order.
std::unique_ptr<QORPixmap> pixmap(int w, int h, uint32_t type, const std::vector<int>& values) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    // The values are samples, not pixels, and are written one after another without row padding.
    // The caller has to supply width x height x samples per pixel of them, since samples beyond
    // the list are not set here.
    for (size_t i = 0; i < values.size(); ++i) {
        if (p->bits_per_sample() == 16)
            reinterpret_cast<uint16_t*>(p->data())[i] = static_cast<uint16_t>(values[i]);
        else
            p->data()[i] = static_cast<unsigned char>(values[i]);
    }
    return p;
}

// Samples are widened to int so that 8-bit and 16-bit results compare against the same kind of
// table. The size_t cast comes first so that the whole product is computed in that type.
std::vector<int> values_of(const QORPixmap& p) {
    std::vector<int> out;
    const size_t n = size_t(p.width()) * p.height() * p.samples_per_pixel();
    for (size_t i = 0; i < n; ++i)
        out.push_back(p.bits_per_sample() == 16 ? reinterpret_cast<const uint16_t*>(p.data())[i] : p.data()[i]);
    return out;
}

}  // namespace

TEST(PixOpReduce, BlockMeansWithPartialEdgeBlocks) {
    std::vector<int> ramp400;
    // The value is 10 * x + y on a 20 x 20 grid. Its maximum is 190 + 19 = 209, which fits in a
    // byte, so the same ramp serves both the 8-bit and the 16-bit case.
    for (int i = 0; i < 400; ++i) ramp400.push_back(i % 20 * 10 + i / 20);
    struct Case {
        uint32_t type;
        int w, h, levels, ow, oh;
        std::vector<int> src, expected;
    } cases[] = {
        // 3 x 3 by 1: 2 x 2 mean, right column pair, bottom row pair, corner itself.
        {QORPixmap::GREY8, 3, 3, 1, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 4, 7, 9}},
        {QORPixmap::GREY16, 3, 3, 1, 2, 2, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000},
         {3000, 4500, 7500, 9000}},
        // Samples are reduced one by one, alpha included.
        {QORPixmap::GREY_ALPHA8, 2, 2, 1, 1, 1, {10, 255, 20, 253, 30, 0, 41, 1}, {25, 127}},
        // 20 x 20 by 3 is 3 x 3; the last column averages 4 columns over 8 rows.
        {QORPixmap::GREY8, 20, 20, 3, 3, 3, ramp400, {}},
        {QORPixmap::GREY16, 20, 20, 3, 3, 3, ramp400, {}},
    };
    for (const Case& c : cases) {
        auto src = pixmap(c.w, c.h, c.type, c.src);
        // Values other than plain defaults show that both are carried over. The resolution falls
        // with the pixel count, 120 to 60 at level one and to 15 at level three, while the aspect
        // ratio stays because both axes shrink alike.
        src->set_dpi_and_aspect(120.0, 1.5);
        std::unique_ptr<QORPixmap> out(PixOpReduce(c.levels).apply(src.get()));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), c.ow);
        EXPECT_EQ(out->height(), c.oh);
        EXPECT_EQ(out->type(), c.type);
        EXPECT_DOUBLE_EQ(out->dpi(), 120.0 / (1 << c.levels));
        EXPECT_DOUBLE_EQ(out->pixel_aspect_ratio(), 1.5);
        std::vector<int> expected = c.expected;
        // Cases without a table get their values computed here. The block size is written as 8, or
        // 1 << 3, so an empty table is valid only for three levels.
        if (expected.empty()) {
            // Reference sums straight from the rule, one output sample at a time.
            for (int oy = 0; oy < c.oh; ++oy)
                for (int ox = 0; ox < c.ow; ++ox) {
                    int64_t sum = 0;
                    int rows = 0, cols = 0;
                    for (int y = oy * 8; y < std::min(c.h, oy * 8 + 8); ++y, ++rows) {
                        // The count restarts on each row, so after the loops it holds the width of
                        // one block row and not the total number of samples.
                        cols = 0;
                        for (int x = ox * 8; x < std::min(c.w, ox * 8 + 8); ++x, ++cols) sum += c.src[size_t(y * c.w + x)];
                    }
                    int64_t v;
                    // Dropping fractions in two steps gives the same as one division by the sample
                    // count, as no sum is negative. The top right block has x from 16 to 19 and y
                    // from 0 to 7: its sum is 5712, 5712 >> 3 is 714, and 714 / 4 gives 178.
                    if (rows == 8 && cols == 8) v = sum >> 6;
                    else if (rows == 8) v = (sum >> 3) / cols;
                    else if (cols == 8) v = (sum >> 3) / rows;
                    else v = sum / rows / cols;
                    expected.push_back(static_cast<int>(v));
                }
        }
        EXPECT_EQ(values_of(*out), expected) << c.w << "x" << c.h << " by " << c.levels;
    }
}

// Each side becomes side / 2^levels rounded up and never less than one: 5 gives 3 at one level, 7
// gives 2 at two. Level 100 must end at a single pixel although it is larger than any valid shift
// count for an int; the 1 << levels of the resolution check above would be undefined there.
TEST(PixOpReduce, OddSizesAndHugeLevels) {
    struct Case {
        int w, h, levels, ow, oh;
    } cases[] = {{5, 3, 1, 3, 2}, {1, 7, 2, 1, 2}, {7, 1, 2, 2, 1}, {9, 9, 100, 1, 1}, {1, 1, 3, 1, 1}};
    for (const Case& c : cases) {
        std::vector<int> flat(size_t(c.w * c.h * 4), 200);
        auto src = pixmap(c.w, c.h, QORPixmap::RGBA8, flat);
        std::unique_ptr<QORPixmap> out(PixOpReduce(c.levels).apply(src.get()));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), c.ow);
        EXPECT_EQ(out->height(), c.oh);
        // A flat picture stays flat at every size: every output sample was written.
        EXPECT_EQ(values_of(*out), std::vector<int>(size_t(c.ow * c.oh * 4), 200)) << c.w << "x" << c.h;
    }
}

TEST(PixOpReduce, LevelZeroCopiesAndFourBitIsRefused) {
    auto src = pixmap(2, 2, QORPixmap::RGB8, std::vector<int>(12, 9));
    src->set_dpi_and_aspect(72.0, 1.0);
    // Zero levels still returns a new pixmap with its own storage, and the resolution stays
    // undivided at 72.
    std::unique_ptr<QORPixmap> copy(PixOpReduce(0).apply(src.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->data(), src->data());
    EXPECT_DOUBLE_EQ(copy->dpi(), 72.0);
    EXPECT_EQ(values_of(*copy), std::vector<int>(12, 9));

    // Four-bit samples are refused with a null result and a message, so there is nothing to delete
    // afterwards.
    QORPixmap four(2, 2, QORPixmap::RGB4);
    testing::internal::CaptureStderr();
    QORPixmap* out = PixOpReduce(1).apply(&four);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(err.find("Program error: unsupported 4bits per sample in tiff.\n"), std::string::npos) << err;
}
