// Pixel access of pixmaps: single pixels, colour fills, bilinear samples and
// the row views handed out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PixelRows.h"
#include "QORPixmap.h"
#include "pixmap_test_support.h"

namespace {

// Checks pixel access by writing through one route and reading back through another, so that a
// mistake in one is not hidden by the same mistake in the other. The writers are judged mostly by
// the raw samples they leave, get_pixel by bytes stored directly, and sample by a small grey
// picture with known rows. Row views are compared with the pixmap's own addresses. kClear,
// transparent black, serves both as the background and as the answer expected outside the pixmap.
const QORColour kClear(0.0, 0.0, 0.0, 0.0, true);

// Samples are rounded, not cut: 0.5 x 255 = 127.5 is stored as 128. Pure green gives 0.59 x 255 =
// 150.45, so 150. GREY8 has no alpha and folds it in, halving 150 to 75, while the GREY_ALPHA8
// case keeps 150 beside its alpha of 128. The RGB8 case drops the alpha of 0.1 and stores the
// colour unscaled.
TEST(PixmapPutPixel, WritesRoundedSamplesOfEachLayout) {
    struct Case {
        uint32_t type;
        QORColour colour;
        std::vector<uint32_t> samples;
    };
    const Case cases[] = {
        {QORPixmap::GREY8, QORColour(0, 1, 0, 1, false), {150}},
        {QORPixmap::GREY8, QORColour(0, 1, 0, 0.5, false), {75}},
        {QORPixmap::GREY_ALPHA8, QORColour(0, 1, 0, 0.5, false), {150, 128}},
        {QORPixmap::RGBA8, QORColour(1, 0.5, 0, 1, false), {255, 128, 0, 255}},
        {QORPixmap::RGB8, QORColour(0.2, 0.4, 0.6, 0.1, false), {51, 102, 153}},
        {QORPixmap::GREY16, QORColour(0, 1, 0, 1, false), {38666}},
        {QORPixmap::GREY_ALPHA16, QORColour(1, 1, 1, 0.5, false), {65535, 32768}},
        {QORPixmap::RGBA16, QORColour(0.5, 0.25, 0, 0.5, true), {32768, 16384, 0, 32768}},
        {QORPixmap::RGB16, QORColour(1, 0, 1), {65535, 0, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QORPixmap p(2, 2, c.type);
        // The fill gives known zeros, which the check of byte 0 at the end of the loop depends on.
        p.set_colour(kClear);
        p.put_pixel(1, 1, c.colour);
        const unsigned char* at = p.pixel_address(1, 1);
        for (size_t i = 0; i < c.samples.size(); ++i) {
            const uint32_t got = p.bits_per_sample() == 16 ? words_of(at, c.samples.size())[i] : at[i];
            EXPECT_EQ(got, c.samples[i]) << "sample " << i;
        }
        EXPECT_EQ(p.data()[0], 0);  // nothing else written
    }
    // Outside the pixmap nothing is written; other types report.
    QORPixmap p(2, 2, QORPixmap::GREY8);
    p.set_colour(kClear);
    // One step past each edge of the 2 x 2 pixmap. Without a range check (2, 0) would land on
    // pixel (0, 1), and the other three outside the buffer.
    for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}}) p.put_pixel(x, y, QORColour(1.0));
    for (size_t i = 0; i < p.data_size(); ++i) EXPECT_EQ(p.data()[i], 0);
    QORPixmap abgr(2, 2, QORPixmap::ABGR8);
    EXPECT_TRUE(contains(stderr_of([&] { abgr.put_pixel(0, 0, QORColour(1.0)); }), "Unsupported image type.\n"));
}

TEST(PixmapGetPixel, ReadsEachLayoutAsPremultipliedColour) {
    QORPixmap rgb(2, 1, QORPixmap::RGB8);
    // Bytes 3 to 5 are the second pixel. 51 / 255 is 0.2, and the missing alpha must read as 1.
    rgb.data()[3] = 255;
    rgb.data()[4] = 0;
    rgb.data()[5] = 51;
    QORColour c = rgb.get_pixel(1, 0);
    EXPECT_EQ(c, QORColour(1.0, 0.0, 0.2, 1.0, true));
    EXPECT_TRUE(c.is_premultiplied());

    QORPixmap xa(1, 1, QORPixmap::GREY_ALPHA16);
    // The grey is below the alpha, so the pair is valid premultiplied colour; one grey sample must
    // fill all three channels.
    const uint16_t ga[2] = {16384, 32768};
    std::memcpy(xa.data(), ga, 4);
    EXPECT_EQ(xa.get_pixel(0, 0), QORColour(16384 / 65535.0, 16384 / 65535.0, 16384 / 65535.0, 32768 / 65535.0, true));

    QORPixmap grey(1, 1, QORPixmap::GREY8);
    grey.data()[0] = 102;
    EXPECT_EQ(grey.get_pixel(0, 0), QORColour(0.4, 0.4, 0.4, 1.0, true));

    // Outside: transparent black.
    for (auto [x, y] : {std::pair{-1, 0}, {1, 0}, {0, 1}, {0, -1}}) {
        const QORColour o = grey.get_pixel(x, y);
        EXPECT_EQ(o, kClear);
        EXPECT_TRUE(o.is_premultiplied());
    }
    QORPixmap abgr(1, 1, QORPixmap::ABGR16);
    // c still holds the red pixel read earlier, so finding it clear shows that the failed read
    // returned a colour of its own.
    EXPECT_TRUE(contains(stderr_of([&] { c = abgr.get_pixel(0, 0); }), "Unsupported image type.\n"));
    EXPECT_EQ(c, kClear);

    // Colour above alpha is not premultiplied colour: held at alpha, reported.
    QORPixmap bad(1, 1, QORPixmap::GREY_ALPHA8);
    bad.data()[0] = 200;
    bad.data()[1] = 100;
    // The report is accepted from either output stream, so standard output is captured around the
    // call and joined to the error text.
    testing::internal::CaptureStdout();
    std::string err = stderr_of([&] { c = bad.get_pixel(0, 0); });
    err += testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(err, "Illegal color reset")) << err;
    EXPECT_FLOAT_EQ(c.red(), c.alpha());
}

TEST(PixmapSetColour, FillsEveryLayoutThroughOneRow) {
    struct Case {
        uint32_t type;
        std::vector<uint32_t> pixel;
    };
    // Half of full scale rounds up to 128 in 8 bits and 32768 in 16. Grey takes 5/16 of red: 5 x
    // 32768 >> 4 = 10240, and the 8-bit sample is its high byte, 40.
    const QORColour half_red(1.0, 0.0, 0.0, 0.5, false);  // premultiplied: (0.5, 0, 0, 0.5)
    const Case cases[] = {
        {QORPixmap::RGBA8, {128, 0, 0, 128}}, {QORPixmap::RGB8, {128, 0, 0}},
        {QORPixmap::GREY_ALPHA8, {(5u * 32768 >> 12), 128}}, {QORPixmap::RGBA16, {32768, 0, 0, 32768}},
        {QORPixmap::GREY16, {5u * 32768 >> 4}}, {QORPixmap::ABGR8, {128, 0, 0, 128}},  // stored as given
        {QORPixmap::RGB16, {32768, 0, 0}},
    };
    // Small, and long enough that the fill is copied along in blocks with a part block at the end.
    const int sizes[][2] = {{3, 5}, {2049, 3}, {4103, 1}};
    for (const Case& c : cases)
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << c.type << " " << size[0] << "x" << size[1]);
            QORPixmap p(size[0], size[1], c.type);
            p.set_colour(half_red);
            const size_t n = c.pixel.size();
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x) {
                    const unsigned char* at = p.pixel_address(x, y);
                    for (size_t i = 0; i < n; ++i) {
                        const uint32_t got = p.bits_per_sample() == 16 ? words_of(at, n)[i] : at[i];
                        // ASSERT ends the test at the first wrong sample; the long rows would
                        // otherwise print thousands of failures.
                        ASSERT_EQ(got, c.pixel[i]) << x << "," << y << " sample " << i;
                    }
                }
        }
}

TEST(PixmapSetColour, ZeroColourClearsAnyTypeOthersNeedEightOrSixteenBits) {
    QORPixmap four(3, 2, QORPixmap::RGB4);
    // The non-zero pattern makes the cleared bytes visible. Zero is the same bytes at any sample
    // width, so this fill needs no knowledge of the packed layout.
    std::memset(four.data(), 0xAB, four.data_size());
    four.set_colour(kClear);
    for (size_t i = 0; i < four.data_size(); ++i) EXPECT_EQ(four.data()[i], 0);
    // The pattern is put back so that a refused fill can be seen to leave the first byte as it
    // was.
    std::memset(four.data(), 0xAB, four.data_size());
    EXPECT_TRUE(contains(stderr_of([&] { four.set_colour(QORColour(1.0)); }),
                         "set_colour(): unsupported QORPixmap type.\n"));
    EXPECT_EQ(four.data()[0], 0xAB);

    // Padded rows: every pixel filled, the padding left alone.
    QORPixmap padded(nullptr, false, nullptr, 0, false, false);
    // Three pixels of three bytes use 9 of the 12 bytes in a row, so bytes 9 to 11 are padding.
    // reset only describes the rows; allocate_data must follow before the pixels are touched.
    padded.reset(3, 2, 3, 8, 12);
    ASSERT_TRUE(padded.allocate_data());
    std::memset(padded.data(), 0xCD, padded.data_size());
    padded.set_colour(QORColour(1.0, 0.0, 0.0));
    EXPECT_EQ(padded.get_pixel(2, 1), QORColour(1.0, 0.0, 0.0, 1.0, true));
    EXPECT_EQ(padded.row(0)[9], 0xCD);
    EXPECT_EQ(padded.row(1)[11], 0xCD);
}

// Rows are stored top first; sample points count y upward, row r being met
// exactly at y = height - r + 0.5.
TEST(PixmapSample, BilinearWithRowsCountedUpward) {
    QORPixmap p(2, 3, QORPixmap::GREY8);
    const unsigned char rows[6] = {0, 60, 120, 180, 240, 255};  // row 0 top: 0 60; row 1: 120 180; row 2: 240 255
    std::memcpy(p.data(), rows, 6);
    struct Case {
        double x, y;
        double grey;
    };
    // With height 3, rows 0, 1 and 2 lie at y = 3.5, 2.5 and 1.5, and the columns at x = 0.5 and
    // 1.5. The last point is midway between four pixels, hence their mean, 198.75.
    const Case cases[] = {
        {0.5, 2.5, 120.0},                   // (0.5, height - 0.5) is pixel (0, 1), not (0, 0)
        {0.5, 3.5, 0.0},                     // pixel (0, 0)
        {0.5, 1.5, 240.0},                   // bottom row, from the edge path
        {1.5, 2.5, 180.0},                   // right column, from the edge path
        {1.0, 3.5, 30.0},                    // between the two top pixels
        {0.5, 3.0, 60.0},                    // between rows 0 and 1
        {1.0, 2.0, (120 + 180 + 240 + 255) / 4.0},
    };
    for (const Case& c : cases) {
        const QORColour s = p.sample(Vector2(c.x, c.y));
        EXPECT_NEAR(s.red() * 255.0, c.grey, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(s.alpha(), 1.0, 1e-6);
    }
    // Half a pixel past the edge blends with transparent black; further out is clear.
    const QORColour edge = p.sample(Vector2(2.5, 3.5));
    EXPECT_NEAR(edge.alpha(), 0.0, 1e-6);
    // Halfway between the last column and clear, colour and alpha are halved together: 60 becomes
    // 30 and alpha 0.5.
    const QORColour half = p.sample(Vector2(2.0, 3.5));
    EXPECT_NEAR(half.alpha(), 0.5, 1e-6);
    EXPECT_NEAR(half.red() * 255.0, 30.0, 1e-3);
    // NaN fails ordinary range comparisons and 1e300 fits no integer. Converting either to an
    // index is undefined, so they must be turned away before that.
    for (Vector2 far : {Vector2(-2.0, 1.0), Vector2(1.0, 5.5), Vector2(4.5, 1.0), Vector2(1.0, -1.5),
                        Vector2(std::nan(""), 1.0), Vector2(1e300, 1.0)})
        EXPECT_EQ(p.sample(far), kClear);
}

TEST(PixmapRows, ViewsOfRowsAndSpans) {
    QORPixmap p(4, 3, QORPixmap::RGBA16);
    // The caller owns the view but not the pixels, so the pixmap has to outlive it.
    std::unique_ptr<QORPixelRow> row(p.new_pixel_row(2));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->row_type(), 7);
    EXPECT_EQ(row->width(), 4u);
    EXPECT_EQ(row->pixel(0), p.row(2));
    EXPECT_TRUE(row->is_premultiplied());
    EXPECT_FALSE(row->owns_data());
    // The arguments are row, first column and number of pixels.
    std::unique_ptr<QORPixelRow> part(p.new_pixel_row(1, 1, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->pixel(0), p.pixel_address(1, 1));
    EXPECT_EQ(part->width(), 2u);

    // Views that would reach past the pixels are refused.
    for (auto [y, x, n] : {std::tuple{3, 0, 4}, {-1, 0, 4}, {0, 1, 4}, {0, -1, 2}, {0, 0, -1}, {0, 4, 1}})
        EXPECT_EQ(std::unique_ptr<QORPixelRow>(p.new_pixel_row(y, x, n)), nullptr) << y << " " << x << " " << n;
    // An empty span may start at the width itself, whereas one pixel from there is refused above.
    EXPECT_NE(std::unique_ptr<QORPixelRow>(p.new_pixel_row(0, 4, 0)), nullptr);

    QORPixmap grey(4, 1, QORPixmap::GREY8);
    std::unique_ptr<QORPixelRow> g(grey.new_pixel_row(0));
    EXPECT_EQ(g->row_type(), 0);

    QORPixmap four(4, 1, QORPixmap::RGBA4);
    QORPixelRow* none = nullptr;
    EXPECT_TRUE(contains(stderr_of([&] { none = four.new_pixel_row(0); }), "Program error, bps = 4.\n"));
    EXPECT_EQ(none, nullptr);
}

}  // namespace
