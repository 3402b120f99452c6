// The Sobel edge map on grey, RGB and RGBA bitmaps.
#include <gtest/gtest.h>

#include <string>

#include "test_ops_support.h"

using namespace ops_test;

namespace {

constexpr int W = 6, H = 4;

// Left half black, right half white, in the layout of the type.
Bytes half_and_half(int bpp, unsigned char alpha = 255) {
    Bytes out;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < bpp; ++c) {
                const bool white = x >= W / 2;
                out.push_back(bpp == 4 && c == 3 ? alpha : (white ? 255 : 0));
            }
    return out;
}

// Per pixel: 1 white, 0 black, from the first byte of each pixel; -1 where
// alpha is not opaque.
std::vector<int> edges(const QORBitmap& b, int bpp) {
    std::vector<int> out;
    for (int i = 0; i < b.width() * b.height(); ++i) {
        const unsigned char* p = b.data() + size_t(i) * bpp;
        if (bpp == 4 && p[3] != 255) out.push_back(-1);
        else out.push_back(p[0] == 255 ? 1 : 0);
    }
    return out;
}

QORImage_VBC* sobel(QORImage_VBC* image, int threshold) {
    ImageOpFrontEndOf<SobelOp> op;
    op.threshold = threshold;
    return op.apply_to_copy(image);
}

}  // namespace

TEST(SobelOp, HalfAndHalfPicturesAcrossThresholds) {
    // Interior columns 2 and 3 border the edge; the frame is never written.
    const std::vector<int> edge_map = {
        0, 0, 0, 0, 0, 0,  //
        0, 0, 1, 1, 0, 0,  //
        0, 0, 1, 1, 0, 0,  //
        0, 0, 0, 0, 0, 0,
    };
    const std::vector<int> none(W * H, 0);
    struct Case {
        int type, bpp, threshold;
        bool has_edges;
    } cases[] = {
        {QORBitmap::GREY8, 1, 50, true},  {QORBitmap::GREY8, 1, 85, true},  {QORBitmap::GREY8, 1, 86, false},
        {QORBitmap::RGB8, 3, 50, true},   {QORBitmap::RGB8, 3, 85, true},   {QORBitmap::RGB8, 3, 86, false},
        {QORBitmap::RGBA8, 4, 84, true},  {QORBitmap::RGBA8, 4, 85, false},
    };
    for (const Case& c : cases) {
        auto src = bitmap(W, H, c.type, half_and_half(c.bpp));
        auto out = as<QORBitmap>(sobel(src.get(), c.threshold));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->type(), c.type);
        std::vector<int> got = edges(*out, c.bpp);
        if (c.bpp == 4)  // the unwritten frame is not opaque; the interior always is
            for (int i = 0; i < W * H; ++i)
                if (i % W == 0 || i % W == W - 1 || i / W == 0 || i / W == H - 1) got[size_t(i)] = 0;
        EXPECT_EQ(got, c.has_edges ? edge_map : none) << "type " << c.type << " threshold " << c.threshold;
    }
}

TEST(SobelOp, TransparentColourHasNoBrightness) {
    auto src = bitmap(W, H, QORBitmap::RGBA8, half_and_half(4, 0));
    auto out = as<QORBitmap>(sobel(src.get(), 1));
    ASSERT_TRUE(out);
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            const unsigned char* p = out->row(y) + x * 4;
            EXPECT_EQ(Bytes(p, p + 4), (Bytes{0, 0, 0, 255})) << x << "," << y;
        }
}

TEST(SobelOp, UnsupportedTypeAndTinyBitmaps) {
    auto grey_alpha = bitmap(4, 4, QORBitmap::GREY_ALPHA8, Bytes(32, 200));
    testing::internal::CaptureStderr();
    auto out = as<QORBitmap>(sobel(grey_alpha.get(), 10));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("QORPixmap::get_sobel_edges default reached!\n"), std::string::npos) << err;
    ASSERT_TRUE(out);
    EXPECT_EQ(bytes_of(*out), Bytes(32, 0));

    // Too small for interior pixels: a result of the same size, nothing written.
    auto tiny = bitmap(2, 2, QORBitmap::GREY8, {0, 255, 0, 255});
    auto small = as<QORBitmap>(sobel(tiny.get(), 1));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 2);
    EXPECT_EQ(bytes_of(*small), Bytes(4, 0));
}
