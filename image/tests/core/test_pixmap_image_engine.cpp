/*
 * Drives PixmapDGImage and MaskDGImage through the engine's drawing calls and checks the bytes
 * they leave behind. A PixmapDGImage offers two sides of one pixmap's memory, engine_image() to
 * draw from and bitmap() to draw into, so a drawing test wraps a source and a destination, draws,
 * and then reads the pixmap directly. Pixmaps are declared before their wrappers because a wrapper
 * points into the pixmap and owns pixels only when made by copy(). Masks are built from single
 * bits, from another mask, or from the last byte of each pixel of a wrapped image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DGImage.h"
#include "MaskDGImage.h"
#include "Matrix.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"

namespace {
using D = QORImageDescriptor;

// Every drawing call of the interface, each answering its result.
std::vector<int> all_calls(DGDrawable& image, DGBitmap& dst) {
    // The targets below all have an area, so a 0 in the answer comes from the image refusing and
    // not from an empty rectangle or parallelogram.
    Matrix33 m;
    // A braced list is evaluated left to right, so set_source_rect runs after the draws and cannot
    // narrow what they read.
    return {image.drawAt(0, 0, dst),
            image.drawIn(0, 0, 2, 2, dst),
            image.drawAffine(0, 0, 0, 2, 2, 2, dst),
            image.drawTransformed(m, dst),
            image.compositeAt(0, 0, dst),
            image.compositeIn(0, 0, 2, 2, dst),
            image.compositeAffine(0, 0, 0, 2, 2, 2, dst),
            image.compositeTransformed(m, dst),
            image.set_source_rect(0, 0, 1, 1)};
}

// Answers false and leaves the pixmap untouched, which gives a pixmap with a loader but no pixels.
class FailingLoader : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

// A wrapper that cannot use its pixmap must behave as an empty image: size 0 x 0, no engine image,
// and 0 from each call. Only the descriptor's kind is still reported.
TEST(PixmapDGImage, InvalidWrappersRefuseEveryCall) {
    QORPixmap target(4, 4, QORPixmap::RGBA8);
    // A known value in every byte lets the loop at the end of the test detect a single stray
    // write.
    std::memset(target.data(), 7, target.data_size());
    PixmapDGImage dst(&target);
    ASSERT_TRUE(dst.is_valid());

    QORPixmap lazy(new FailingLoader, false, nullptr, 1, false, false);
    QORPixmap four_bit(2, 2, QORPixmap::RGB4);
    struct Case {
        const char* what;
        QORPixmap* pixmap;
    } cases[] = {{"null", nullptr}, {"not loadable", &lazy}, {"4-bit", &four_bit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture spans the constructor alone. Its text is dropped, so no message wording is
        // fixed here, and it has to be fetched before the next round because googletest allows one
        // stderr capture at a time.
        testing::internal::CaptureStderr();
        PixmapDGImage image(c.pixmap);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.is_valid());
        EXPECT_EQ(image.engine_image(), nullptr);
        EXPECT_EQ(image.width(), 0);
        EXPECT_EQ(image.height(), 0);
        EXPECT_FALSE(image.owns_pixels());
        EXPECT_EQ(image.image_descriptor().kind(), D::KIND_PIXMAP_ENGINE);
        // The destination is valid, so the zeros can only come from the source image.
        for (int r : all_calls(image, dst.bitmap())) EXPECT_EQ(r, 0);
        EXPECT_EQ(image.matte_at(0, 0, dst.bitmap()), 0);
        EXPECT_EQ(image.draw_transformed_4x4(Matrix44(), dst.bitmap()), 0);
        image.set_flag(true);  // harmless
    }
    // Checked once after the loop, so it covers the calls made by all three cases.
    for (size_t i = 0; i < target.data_size(); ++i) ASSERT_EQ(target.data()[i], 7) << i;
}

TEST(PixmapDGImage, PixmapTypesMapToPixelTypesAndDescriptors) {
    struct Row {
        uint32_t pixmap_type;
        int engine_type;
        int colour_space, depth;
        bool alpha;
    } rows[] = {
        {QORPixmap::RGBA8, DG_RGBA8, D::RGB, 8, true},
        {QORPixmap::RGB8, DG_RGB8, D::RGB, 8, false},
        {QORPixmap::GREY8, DG_GREY8, D::GREY, 8, false},
        {QORPixmap::GREY_ALPHA8, DG_GREY_ALPHA8, D::GREY, 8, true},
        {QORPixmap::RGBA16, DG_RGBA16, D::RGB, 16, true},
        {QORPixmap::RGB16, DG_RGB16, D::RGB, 16, false},
        {QORPixmap::GREY16, DG_GREY16, D::GREY, 16, false},
        {QORPixmap::GREY_ALPHA16, DG_GREY_ALPHA16, D::GREY, 16, true},
        {QORPixmap::ABGR8, DG_ABGR8, D::BGR, 8, true},
        {QORPixmap::ABGR16, DG_ABGR16, D::BGR, 16, true},
    };
    // A new pixmap type needs a row in the table: both the engine's type number and the descriptor
    // are derived from the pixmap type, and each is compared on its own.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pixmap_type);
        QORPixmap pixmap(5, 3, r.pixmap_type);
        PixmapDGImage image(&pixmap);
        ASSERT_TRUE(image.is_valid());
        EXPECT_EQ(image.engine_image()->type(), r.engine_type);
        EXPECT_EQ(image.bitmap().record().type, r.engine_type);
        EXPECT_EQ(image.width(), 5);
        EXPECT_EQ(image.height(), 3);
        EXPECT_FALSE(image.owns_pixels());
        EXPECT_EQ(image.image_descriptor(), D(D::KIND_PIXMAP_ENGINE, r.colour_space, r.depth, r.alpha, true));
        // The engine must step by the pixmap's own row length, for instance 15 bytes for a packed
        // RGB8 row of 5 pixels; any other stride would shear the picture from the second row on.
        EXPECT_EQ(image.engine_image()->record().bytes_per_row, int(pixmap.bytes_per_row()));
        // The destination side covers the whole image and starts with fill colour 0.
        EXPECT_EQ(image.bitmap().clip_width(), 5);
        EXPECT_EQ(image.bitmap().clip_height(), 3);
        EXPECT_EQ(image.bitmap().fill_colour(), 0u);
    }
}

TEST(PixmapDGImage, SharesThePixmapsMemoryBothWays) {
    QORPixmap pixmap(3, 2, QORPixmap::RGB8);
    std::memset(pixmap.data(), 0, pixmap.data_size());
    PixmapDGImage image(&pixmap);
    ASSERT_TRUE(image.is_valid());
    // Equal pointers on both sides mean that drawing needs no copying back: what the engine writes
    // is at once in the pixmap.
    EXPECT_EQ(image.engine_image()->record().data, pixmap.data());
    EXPECT_EQ(image.bitmap().record().data, pixmap.data());

    unsigned char red[6] = {255, 0, 0, 255, 0, 0};
    DGImage source(DG_RGB8, red, 2, 1);
    ASSERT_NE(source.drawAt(1, 1, image.bitmap()), 0);
    // With y pointing up, y = 1 in an image of 2 rows is the top row (2 - 1 - 1 = 0). One pixel in
    // from the left is byte 3, so the six source bytes fill bytes 3 to 8.
    const unsigned char expected[18] = {0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(pixmap.data(), expected, 18), 0);
}

// Pixmaps are top-down, the engine y-up: a source of height hs placed with its
// top row at row oy of a destination of height hd is drawn at y = hd - oy - hs.
TEST(PixmapDGImage, DrawsBetweenPixmapsWithYUpPositions) {
    QORPixmap src(2, 1, QORPixmap::RGBA8);
    const unsigned char px[8] = {10, 20, 30, 255, 40, 50, 60, 128};
    std::memcpy(src.data(), px, 8);
    QORPixmap dst(3, 3, QORPixmap::RGB8);
    std::memset(dst.data(), 0, dst.data_size());
    PixmapDGImage from(&src), to(&dst);

    const int oy = 0, ox = 1;
    // Here y = 3 - 0 - 1 = 2, which is the top row of three, and x = 1 starts at byte 3 of the
    // RGB8 row.
    ASSERT_NE(from.drawAt(ox, dst.height() - oy - src.height(), to.bitmap()), 0);
    const unsigned char* top = dst.row(0);
    EXPECT_EQ(top[3], 10);
    EXPECT_EQ(top[4], 20);
    EXPECT_EQ(top[5], 30);
    // The second source pixel has alpha 128, yet its colour arrives as 40 and 60, not halved; the
    // destination has no alpha to keep.
    EXPECT_EQ(top[6], 40);
    EXPECT_EQ(top[8], 60);
    // If y = 2 were counted from the top, the pixels would land in row 2, which this loop would
    // notice.
    for (int y = 1; y < 3; ++y)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(dst.row(y)[i], 0) << y << "," << i;
}

TEST(PixmapDGImage, SetFlagSendsScaledDrawingsThroughTheFilter) {
    QORPixmap src(2, 1, QORPixmap::GREY8);
    src.data()[0] = 0;
    src.data()[1] = 200;
    // Each run gets a fresh destination, so the second cannot pass on pixels left by the first.
    auto scaled_row = [&](bool filtered) {
        QORPixmap dst(8, 1, QORPixmap::GREY8);
        std::memset(dst.data(), 0, dst.data_size());
        PixmapDGImage from(&src), to(&dst);
        // The flag belongs to the destination wrapper and has to be set before the draw. It must
        // show in both bitmaps that can be reached from the wrapper.
        to.set_flag(filtered);
        EXPECT_EQ(to.bitmap().filtered(), filtered);
        EXPECT_EQ(to.engine_image()->bitmap().filtered(), filtered);
        from.drawIn(0, 0, 8, 1, to.bitmap());
        // The result is copied out because dst is destroyed when the lambda returns.
        return std::vector<int>(dst.data(), dst.data() + 8);
    };
    const std::vector<int> nearest = scaled_row(false);
    // Without the filter, stretching 2 pixels to 8 may only repeat source values, so 0 and 200 are
    // the only ones allowed.
    for (int v : nearest) EXPECT_TRUE(v == 0 || v == 200) << v;
    const std::vector<int> filtered = scaled_row(true);
    // One value strictly between the two source pixels is enough to show mixing; the exact weights
    // of the filter are deliberately left open.
    bool between = false;
    for (int v : filtered) between = between || (v > 0 && v < 200);
    EXPECT_TRUE(between);
}

TEST(PixmapDGImage, CopyOwnsItsOwnPixels) {
    QORPixmap pixmap(2, 2, QORPixmap::GREY8);
    std::memset(pixmap.data(), 9, pixmap.data_size());
    PixmapDGImage image(&pixmap);
    // copy() returns a new object that the caller must delete, typed as the base class, hence the
    // unique_ptr and the cast.
    std::unique_ptr<QORObject> copied(image.copy());
    auto* copy = dynamic_cast<PixmapDGImage*>(copied.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->is_valid());
    EXPECT_TRUE(copy->owns_pixels());
    EXPECT_NE(copy->pixmap(), &pixmap);
    EXPECT_NE(copy->engine_image()->record().data, pixmap.data());
    EXPECT_EQ(copy->image_descriptor(), image.image_descriptor());
    // The fill colour starts at 0, so it must be packed before fill(). Painting the copy with 255
    // while the original stays at 9 shows that they share no memory.
    copy->bitmap().pack_colour(1, 1, 1, 1);
    copy->bitmap().fill();
    EXPECT_EQ(pixmap.data()[0], 9);
    EXPECT_EQ(copy->pixmap()->data()[0], 255);
}

TEST(MaskDGImage, BitsAreMostSignificantFirstInRowsOfWholeBytes) {
    MaskDGImage mask(9, 2, false);
    ASSERT_TRUE(mask.is_valid());
    // Nine bits need (9 + 7) / 8 = 2 bytes, so row 1 starts at bits()[2] and seven bits of each
    // second byte are unused.
    EXPECT_EQ(mask.row_bytes(), 2);
    EXPECT_EQ(mask.engine_image()->type(), DG_BITMASK1);
    EXPECT_EQ(mask.engine_image()->record().bytes_per_row, 2);
    EXPECT_EQ(mask.image_descriptor(), D(D::KIND_MASK, D::GREY, 1, false, true));
    EXPECT_TRUE(mask.owns_pixels());
    // Bit (8, 0) is the top bit of byte 1, 0x80. Bit (1, 1) is the second bit of byte 2, 0x80 >> 1
    // = 0x40.
    mask.set_bit(8, 0);
    mask.set_bit(1, 1);
    EXPECT_EQ(mask.bits()[0], 0x00);
    EXPECT_EQ(mask.bits()[1], 0x80);
    EXPECT_EQ(mask.bits()[2], 0x40);
    EXPECT_EQ(mask.bit_at(8, 0), 1);
    EXPECT_EQ(mask.bit_at(7, 0), 0);
    // Outside the mask nothing is read or written.
    mask.set_bit(9, 0);
    mask.set_bit(-1, 0);
    mask.set_bit(0, 2);
    EXPECT_EQ(mask.bit_at(9, 0), 0);
    EXPECT_EQ(mask.bit_at(0, -1), 0);
    // x = 9 would still fall in an unused bit of byte 1 and turn it into 0xC0, so the limit is the
    // width and not the row's bytes.
    EXPECT_EQ(mask.bits()[1], 0x80);

    MaskDGImage full(9, 2, true);
    EXPECT_EQ(full.bit_at(8, 1), 1);
    // The second argument inverts while copying; without it the copy has the same bits in memory
    // of its own.
    MaskDGImage inverted(full, true);
    EXPECT_EQ(inverted.bit_at(8, 1), 0);
    MaskDGImage same(mask, false);
    EXPECT_EQ(same.bit_at(8, 0), 1);
    EXPECT_NE(same.bits(), mask.bits());

    // A negative size gives an invalid mask of width 0, and a copy of it stays invalid even when
    // inverting.
    MaskDGImage bad(-1, 3, true);
    EXPECT_FALSE(bad.is_valid());
    EXPECT_EQ(bad.width(), 0);
    MaskDGImage copy_of_bad(bad, true);
    EXPECT_FALSE(copy_of_bad.is_valid());
}

TEST(MaskDGImage, FromTheLastByteOfEachPixel) {
    struct Case {
        int alpha;
        bool opaque_only;
        int expected_bit;
    } cases[] = {{254, true, 0}, {254, false, 1}, {255, true, 1}, {0, false, 0}, {1, false, 1}};
    // With opaque_only a bit is set for 255 alone, so 254 gives 0; without it any value but 0 sets
    // the bit, so 1 already does.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << c.opaque_only);
        QORPixmap pixmap(10, 3, QORPixmap::RGBA8);
        for (size_t i = 0; i < pixmap.data_size(); i += 4) {
            // The other three bytes are zeroed so that a set bit can only stem from the fourth.
            pixmap.data()[i] = pixmap.data()[i + 1] = pixmap.data()[i + 2] = 0;
            pixmap.data()[i + 3] = static_cast<unsigned char>(c.alpha);
        }
        PixmapDGImage image(&pixmap);
        MaskDGImage mask(image, c.opaque_only);
        ASSERT_TRUE(mask.is_valid());
        EXPECT_EQ(mask.width(), 10);
        EXPECT_EQ(mask.height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) ASSERT_EQ(mask.bit_at(x, y), c.expected_bit) << x << "," << y;
    }
    // A single opaque pixel lands on its own bit.
    QORPixmap pixmap(10, 2, QORPixmap::RGBA8);
    std::memset(pixmap.data(), 0, pixmap.data_size());
    pixmap.pixel_address(9, 1)[3] = 255;
    PixmapDGImage image(&pixmap);
    MaskDGImage mask(image, true);
    EXPECT_EQ(mask.bit_at(9, 1), 1);
    // Rows of 10 bits take 2 bytes, so pixel (9, 1) is in byte 2 + 9 / 8 = 3, at bit 9 % 8 = 1
    // from the top: 0x40.
    EXPECT_EQ(mask.bits()[3], 0x40);
    EXPECT_EQ(mask.bits()[0] | mask.bits()[1] | mask.bits()[2], 0);

    testing::internal::CaptureStderr();
    PixmapDGImage invalid(nullptr);
    testing::internal::GetCapturedStderr();
    // An invalid source image yields an invalid mask and not an empty but usable one.
    MaskDGImage none(invalid, true);
    EXPECT_FALSE(none.is_valid());
}

TEST(MaskDGImage, SetOperationsOnlyBetweenMasksOfOneSize) {
    auto mask_with = [](int w, int h, std::initializer_list<std::pair<int, int>> bits) {
        auto m = std::make_unique<MaskDGImage>(w, h, false);
        for (auto [x, y] : bits) m->set_bit(x, y);
        return m;
    };
    struct Case {
        const char* op;
        std::vector<int> expected;  // bits of row 0, x = 0..3
    } cases[] = {{"intersect", {1, 0, 0, 0}}, {"unite", {1, 1, 1, 0}}, {"subtract", {0, 1, 0, 0}}};
    // Each operation starts from new masks, a holding x = 0 and 1 and b holding x = 0 and 2, since
    // the operations change a in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        auto a = mask_with(10, 10, {{0, 0}, {1, 0}});
        auto b = mask_with(10, 10, {{0, 0}, {2, 0}});
        auto other_size = mask_with(10, 11, {{3, 0}});
        const std::string op = c.op;
        auto run = [&](MaskDGImage& with) {
            if (op == "intersect") a->intersect(with);
            else if (op == "unite") a->unite(with);
            else a->subtract(with);
        };
        // The mask of 11 rows has the same row bytes as a, so only the height tells them apart. If
        // it were not ignored, unite would set x = 3 and intersect would clear x = 0 and 1.
        run(*other_size);
        EXPECT_EQ(a->bit_at(0, 0), 1);
        EXPECT_EQ(a->bit_at(1, 0), 1);
        EXPECT_EQ(a->bit_at(3, 0), 0);
        run(*b);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(a->bit_at(x, 0), c.expected[x]) << x;
    }
}

TEST(MaskDGImage, IsDrawnAndUsedAsAMatteButNeverComposited) {
    MaskDGImage mask(4, 1, false);
    mask.set_bit(1, 0);
    QORPixmap grey(4, 1, QORPixmap::GREY8);
    // 77 is neither 0 nor 255, the two values a drawn mask writes, so untouched pixels can be told
    // from drawn ones.
    std::memset(grey.data(), 77, grey.data_size());
    PixmapDGImage dst(&grey);
    Matrix33 m;
    EXPECT_EQ(mask.drawTransformed(m, dst.bitmap()), 0);
    EXPECT_EQ(mask.compositeAt(0, 0, dst.bitmap()), 0);
    EXPECT_EQ(mask.compositeIn(0, 0, 4, 1, dst.bitmap()), 0);
    EXPECT_EQ(mask.compositeAffine(0, 0, 0, 1, 4, 1, dst.bitmap()), 0);
    EXPECT_EQ(mask.compositeTransformed(m, dst.bitmap()), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(grey.data()[x], 77);

    // Drawing writes both kinds of bit: the set one becomes 0 and the clear ones 255, so nothing
    // of the old 77 shows through.
    ASSERT_NE(mask.drawAt(0, 0, dst.bitmap()), 0);
    EXPECT_EQ(grey.data()[0], 255);
    EXPECT_EQ(grey.data()[1], 0);
    EXPECT_EQ(grey.data()[2], 255);

    QORPixmap rgba(4, 1, QORPixmap::RGBA8);
    std::memset(rgba.data(), 200, rgba.data_size());
    PixmapDGImage colour(&rgba);
    ASSERT_NE(mask.matte_at(0, 0, colour.bitmap(), true), 0);
    // With invert the pixels under clear bits are cleared.
    EXPECT_EQ(rgba.pixel_address(0, 0)[3], 0);
    EXPECT_EQ(rgba.pixel_address(1, 0)[3], 200);
}
}  // namespace
