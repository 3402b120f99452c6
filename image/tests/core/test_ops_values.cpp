// Tint (with PixOpTint), Invert, WhiteClamp, SmoothClamp, Save and DrawIn.
#include <gtest/gtest.h>

#include <string>

#include "PixOpTint.h"
#include "QORPixmap.h"
#include "test_ops_support.h"

using namespace ops_test;

namespace {

// Takes over the raw image, lets set fill in the operation's fields before apply runs, and owns
// whatever apply returns. Op has to be named by the caller because no argument reveals it, while
// Set is deduced from the lambda.
template <class Op, class Set>
std::unique_ptr<QORImage_VBC> applied(QORImage_VBC* image, Set set) {
    ImageOpFrontEndOf<Op> op;
    set(op);
    return std::unique_ptr<QORImage_VBC>(op.apply(image));
}

// The cast is to a reference, so a result of another kind throws std::bad_cast and fails the test
// instead of being read as a bitmap. The pointer itself must not be null.
Bytes bytes_of_image(const QORImage_VBC* image) { return bytes_of(dynamic_cast<const QORBitmap&>(*image)); }

}  // namespace

// Each byte becomes 255 minus itself, alpha included: the opaque alpha 255 of the first pixel
// turns into 0. Applying it a second time therefore returns exactly the first values.
TEST(InvertOp, TwiceRestoresEveryByte) {
    const Bytes rgba = {0, 1, 127, 255, 200, 100, 50, 25};
    auto once = applied<InvertOp>(bitmap(2, 1, QORBitmap::RGBA8, rgba).release(), [](auto&) {});
    EXPECT_EQ(bytes_of_image(once.get()), (Bytes{255, 254, 128, 0, 55, 155, 205, 230}));
    auto twice = applied<InvertOp>(once.release(), [](auto&) {});
    EXPECT_EQ(bytes_of_image(twice.get()), rgba);
    // 16-bit words complement as 65535 - value.
    auto wide = applied<InvertOp>(bitmap(1, 1, QORBitmap::GREY16, {0x34, 0x12}).release(), [](auto&) {});
    EXPECT_EQ(bytes_of_image(wide.get()), (Bytes{0xCB, 0xED}));
}

// The threshold is min + f * (max - min), and values equal to it or above turn white. For 10 to
// 40, f = 0.5 gives 25, so 30 and 40 whiten; f = 0 gives 10 and whitens the minimum too; f = 1
// gives 40 and leaves just the maximum to whiten. Fractions above one are accepted: 200 + 2 * 55 =
// 310 is reduced to a byte, 310 - 256 = 54, and everything here lies above that.
TEST(WhiteClampOp, ThresholdFromTheRangeOfValues) {
    struct Case {
        Bytes src;
        float f;
        Bytes expected;
    } cases[] = {
        {{10, 20, 30, 40}, 0.5f, {10, 20, 255, 255}},
        {{10, 20, 30, 40}, 0.0f, {255, 255, 255, 255}},
        {{10, 20, 30, 40}, 1.0f, {10, 20, 30, 255}},
        {{0, 127, 128, 255}, 0.5f, {0, 127, 255, 255}},   // 127.5 rounds to 128
        {{200, 230, 250, 255}, 2.0f, {255, 255, 255, 255}},  // 310 wraps to 54
    };
    for (const Case& c : cases) {
        auto out = applied<WhiteClampOp>(bitmap(4, 1, QORBitmap::GREY8, c.src).release(),
                                         [&](auto& op) { op.fraction = c.f; });
        EXPECT_EQ(bytes_of_image(out.get()), c.expected) << c.f;
    }
}

// A dark pixel without dark neighbours whitens, and a light pixel whitens when at least three of
// its four direct neighbours are light. Positions outside the image count as light: in the inner
// corner case the top middle pixel has a dark one on its left and light ones on its right and
// below, so it reaches three only with the position above the picture.
TEST(SmoothClampOp, LightAndIsolatedDarkPixelsWhiten) {
    constexpr unsigned char L = 200, D = 0, X = 255;
    struct Case {
        const char* name;
        int w, h;
        Bytes src, expected;
    } cases[] = {
        {"isolated dark pixel", 3, 3, {L, L, L, L, D, L, L, L, L}, Bytes(9, X)},
        // A vertical line stays; the light pixels beside it have three light
        // direct neighbours.
        {"vertical line", 3, 3, {L, D, L, L, D, L, L, D, L}, {X, D, X, X, D, X, X, D, X}},
        // The light pixel in the inner corner of an L has two dark direct
        // neighbours and keeps its value.
        {"inner corner", 3, 3, {D, L, L, D, L, L, D, D, D}, {D, X, X, D, L, X, D, D, D}},
        {"values at the threshold are light", 2, 1, {100, 99}, {X, X}},
    };
    for (const Case& c : cases) {
        auto out = applied<SmoothClampOp>(bitmap(c.w, c.h, QORBitmap::GREY8, c.src).release(),
                                          [](auto& op) { op.threshold = 100; });
        EXPECT_EQ(bytes_of_image(out.get()), c.expected) << c.name;

        // The run-length implementation follows the same rule on every row,
        // the last one included.
        std::vector<Bytes> rows;
        // The flat bytes are cut into rows of w from the top, the order that runs expects, so both
        // kinds start from the same picture.
        for (int y = 0; y < c.h; ++y) rows.emplace_back(c.src.begin() + y * c.w, c.src.begin() + (y + 1) * c.w);
        std::unique_ptr<QORImage_VBC> rl = applied<SmoothClampOp>(runs(c.w, rows).release(),
                                                                  [](auto& op) { op.threshold = 100; });
        Bytes flat;
        // Flattened from the top, the rows can be compared with the bitmap's expected bytes
        // directly.
        for (const Bytes& r : rows_of(dynamic_cast<RunLengthImage&>(*rl))) flat.insert(flat.end(), r.begin(), r.end());
        EXPECT_EQ(flat, c.expected) << c.name << " (run-length)";
    }
}

// The dark pixel in the middle has absent rows above and below. They count as light, so it is
// isolated and whitens, and each 200 beside it has one dark neighbour and whitens as well. The
// absent rows must still be null afterwards and not be replaced by stored white rows.
TEST(SmoothClampOp, AbsentRunLengthRowsStayAbsentAndLight) {
    auto image = std::make_unique<RunLengthImage>(3, 3);
    const Bytes middle = {200, 0, 200};
    image->set_row(1, new RunLengthRow(middle.data(), 3, 1));
    auto out = applied<SmoothClampOp>(image.release(), [](auto& op) { op.threshold = 100; });
    auto& rl = dynamic_cast<RunLengthImage&>(*out);
    EXPECT_EQ(rl.row(0), nullptr);
    EXPECT_EQ(rl.row(2), nullptr);
    // Index 1 is the middle of three rows whether counted from the top or from the bottom.
    EXPECT_EQ(rows_of(rl)[1], Bytes(3, 255));
}

// The weights 5, 9 and 2 add up to 16, which is why a shift by 4 yields the mean; 1350 / 16 =
// 84.375 loses its fraction. A white tint scales that grey by one in each channel.
TEST(TintOp, WhiteTintAtFullAmountGivesTheGrey) {
    // grey = (5 x 100 + 9 x 50 + 2 x 200) >> 4 = 84
    auto out = applied<TintOp>(bitmap(1, 1, QORBitmap::RGB8, {100, 50, 200}).release(), [](auto& op) {
        op.colour = QORColour(1.0, 1.0, 1.0);
        op.amount = 1.0;
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(bytes_of_image(out.get()), (Bytes{84, 84, 84}));
}

// At full amount a channel becomes the grey times its tint component: 84 with (1, 0, 0.5) gives
// 84, 0, 42. Amount 5 and component -1 act like 1 and 0, so both are limited to the range 0 to 1.
// The 16-bit case uses the 8-bit colours times 257 and shows that the grey keeps its full
// precision: 346950 >> 4 = 21684.
TEST(PixOpTint, AmountsAlphaAndSampleSizes) {
    struct Case {
        uint32_t type;
        std::vector<int> src;
        QORColour colour;
        double amount;
        std::vector<int> expected;
    } cases[] = {
        {QORPixmap::RGB8, {100, 50, 200}, QORColour(1.0, 0.0, 0.5), 0.0, {100, 50, 200}},
        {QORPixmap::RGB8, {100, 50, 200}, QORColour(1.0, 0.0, 0.5), 1.0, {84, 0, 42}},
        {QORPixmap::RGB8, {100, 50, 200}, QORColour(-1.0, 1.0, 1.0), 5.0, {0, 84, 84}},
        // Half way: (c x 32768 + 84 x 65536 x 32768 / 65536) >> 16.
        {QORPixmap::RGB8, {100, 50, 200}, QORColour(1.0, 1.0, 1.0), 0.5, {92, 67, 142}},
        // Transparent pixels stay; premultiplied ones stay within their alpha.
        {QORPixmap::RGBA8, {50, 25, 100, 0}, QORColour(1.0, 1.0, 1.0), 1.0, {50, 25, 100, 0}},
        {QORPixmap::RGBA8, {50, 25, 100, 128}, QORColour(1.0, 1.0, 1.0), 1.0, {41, 41, 41, 128}},
        // A sample above its alpha is not valid colour; it must not index past the tables.
        {QORPixmap::RGBA8, {255, 255, 255, 1}, QORColour(1.0, 1.0, 1.0), 1.0, {1, 1, 1, 1}},
        {QORPixmap::RGB16, {25700, 12850, 51400}, QORColour(1.0, 1.0, 1.0), 1.0, {21684, 21684, 21684}},
        {QORPixmap::RGBA16, {100, 50, 200, 0}, QORColour(1.0, 1.0, 1.0), 1.0, {100, 50, 200, 0}},
        // Grey pixmaps are left alone.
        {QORPixmap::GREY8, {123}, QORColour(1.0, 0.0, 0.0), 1.0, {123}},
    };
    for (const Case& c : cases) {
        QORPixmap p(1, 1, c.type);
        // The pixmap is a single pixel, so each list holds exactly the samples of that pixel and
        // the index needs no row arithmetic.
        for (size_t i = 0; i < c.src.size(); ++i) {
            if (p.bits_per_sample() == 16) reinterpret_cast<uint16_t*>(p.data())[i] = static_cast<uint16_t>(c.src[i]);
            else p.data()[i] = static_cast<unsigned char>(c.src[i]);
        }
        // True is also expected for the grey pixmap and the transparent pixels, where nothing
        // changes. False is the answer for a sample size that cannot be handled, as with RGB4
        // below.
        EXPECT_TRUE(PixOpTint(c.colour, c.amount).apply_in_place(&p));
        std::vector<int> got;
        for (size_t i = 0; i < c.src.size(); ++i)
            got.push_back(p.bits_per_sample() == 16 ? reinterpret_cast<uint16_t*>(p.data())[i] : p.data()[i]);
        EXPECT_EQ(got, c.expected) << "type " << c.type << " amount " << c.amount;
    }
    QORPixmap four(1, 1, QORPixmap::RGB4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PixOpTint(QORColour(1.0), 1.0).apply_in_place(&four));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unsupported image type.\n"), std::string::npos);
}

TEST(SaveAndDrawInOp, LeaveThePixelsAlone) {
    const Bytes px = {1, 2, 3, 4};
    auto src = bitmap(2, 2, QORBitmap::GREY8, px);
    ImageOpFrontEndOf<SaveOp> save;
    // The folder is not meant to exist, so the test should leave no file behind.
    save.file_name = "/nonexistent-folder/never-written.tif";
    // Null is the expected result because saving makes no new image. There is nothing to own, and
    // the source stays with the caller.
    EXPECT_EQ(save.apply_to_copy(src.get()), nullptr);
    EXPECT_EQ(bytes_of(*src), px);
    // The address is kept so that the result of apply can be compared with it: the operation must
    // hand back the very same image.
    QORBitmap* raw = src.release();
    std::unique_ptr<QORImage_VBC> kept(save.apply(raw));
    EXPECT_EQ(kept.get(), raw);

    ImageOpFrontEndOf<DrawInOp> draw;
    testing::internal::CaptureStderr();
    EXPECT_EQ(draw.apply_to_copy(kept.get()), nullptr);
    // Ownership passes into apply and returns through same, which owner takes up below so that the
    // image is freed once.
    QORImage_VBC* same = draw.apply(kept.release());
    const std::string err = testing::internal::GetCapturedStderr();
    std::unique_ptr<QORImage_VBC> owner(same);
    EXPECT_EQ(same, raw);
    EXPECT_EQ(bytes_of_image(same), px);
    // Both calls, the one on a copy and the one in place, must report, so exactly two messages are
    // expected. Restarting at at + 1 moves past the match just counted; without it the loop would
    // find the same one forever.
    size_t count = 0;
    for (size_t at = err.find("DrawInOpBitmapImp not implemented on WIN32\n"); at != std::string::npos;
         at = err.find("DrawInOpBitmapImp not implemented on WIN32\n", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << err;
}
