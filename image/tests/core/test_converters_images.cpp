/*
 * Looks up converters by source and target descriptor, runs them on bitmap, run-length, disk and
 * pixmap-backed images, and compares the resulting bytes with values worked out by hand. A lookup
 * yields a converter object, which either builds a new image and leaves its source (apply_to_copy)
 * or takes the source over (apply). Tests that need just the first form go through convert_copy
 * and reach the pixels with as_bitmap. The depth and borrowed-memory tests call the converter
 * directly, because they also check who owns the source afterwards. The last two tests also use
 * front ends, which find the converter themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include "ConvertToDescriptor.h"
#include "DGImage.h"
#include "DiskImage.h"
#include "ImageConverters.h"
#include "ImageOp.h"
#include "ImageOperations.h"
#include "PixmapDGImage.h"
#include "QORBitmap.h"
#include "QORPixmap.h"
#include "RunLengthImage.h"
#include "RunLengthRow.h"

namespace {
using D = QORImageDescriptor;

// The last argument is the variant flag. It takes part in key comparison, so these descriptors
// match registered pairs only while it stays true.
const D kRGB8(D::KIND_BITMAP, D::RGB, 8, false, true);
const D kRGBA8(D::KIND_BITMAP, D::RGB, 8, true, true);
const D kGrey8(D::KIND_BITMAP, D::GREY, 8, false, true);

// Returns null when no converter is registered for the pair, so a caller must check the result
// before reading pixels. The converter is freed on return; the result belongs to the caller and
// the source is passed as const.
std::unique_ptr<QORImage_VBC> convert_copy(const QORImage_VBC& image, const D& target) {
    std::unique_ptr<ImageOpImp> conv(find_converter(image.image_descriptor(), target));
    if (!conv) return nullptr;
    return std::unique_ptr<QORImage_VBC>(conv->apply_to_copy(&image));
}

// The pointer is borrowed from p and must not outlive it. It is null both for an empty p and for
// an image that is not a QORBitmap.
QORBitmap* as_bitmap(const std::unique_ptr<QORImage_VBC>& p) { return dynamic_cast<QORBitmap*>(p.get()); }

TEST(ImageConverters, RegisteredPairs) {
    // Each class answers exactly its pairs; the registry holds them all.
    EXPECT_EQ(QORBitmapDGConverterImp().keys().size(), 6u);
    EXPECT_EQ(RunLengthConverterImp().keys().size(), 3u);
    EXPECT_EQ(BitmapDepthConverterImp().keys().size(), 20u);
    EXPECT_EQ(DiskImageConverterImp().keys().size(), 4u);
    EXPECT_EQ(PixmapImageConverterImp().keys().size(), 64u);
    // A lower bound of 97 rather than an equality, so that converters registered by other code in
    // the same program do not break the check.
    EXPECT_GE(registered_converter_count(), 6 + 3 + 20 + 4 + 64);

    // Rows with found set to false matter as much as the others: they pin that a descriptor does
    // not convert to itself, that depth is not reduced and that the direction of a pair counts.
    struct Pair {
        D source, target;
        bool found;
    } pairs[] = {
        {kRGB8, kGrey8, true},
        {kGrey8, kRGBA8, true},
        {kRGB8, kRGB8, false},
        {D(D::KIND_BITMAP, D::GREY, 8, false, false), kRGB8, false},  // the variant flag is part of the key
        {D(D::KIND_RUN_LENGTH, D::GREY, 8, false, true), kRGBA8, true},
        {D(0, D::RGB, 8, true, true), D(0, D::RGB, 16, true, true), true},
        {D(0, D::RGB, 2, false, true), D(0, D::RGB, 16, true, true), true},
        {D(0, D::RGB, 16, true, true), D(0, D::RGB, 16, false, true), false},  // alpha is never dropped
        {D(0, D::RGB, 8, false, true), D(0, D::RGB, 4, false, true), false},
        {D(D::KIND_DISK, D::RGB, 8, false, true), kRGBA8, true},
        {D(D::KIND_DISK, D::GREY, 8, false, true), kRGB8, false},
        {D(D::KIND_PIXMAP_ENGINE, D::GREY, 16, true, true), D(0, D::RGB, 8, false, true), true},
        // Pixmap-backed images also reach the bitmap of their own format.
        {D(D::KIND_PIXMAP_ENGINE, D::RGB, 8, true, true), kRGBA8, true},
        {D(D::KIND_PIXMAP_ENGINE, D::BGR, 8, true, true), kRGBA8, false},
    };
    for (const Pair& p : pairs) {
        // The lookup hands out an object the caller must free, hence the unique_ptr even though
        // just its presence is tested.
        std::unique_ptr<ImageOpImp> conv(find_converter(p.source, p.target));
        EXPECT_EQ(conv != nullptr, p.found) << p.source.kind() << "/" << p.source.colour_space() << "/"
                                           << p.source.depth() << " -> " << p.target.colour_space() << "/"
                                           << p.target.depth() << "/" << p.target.has_alpha();
    }
}

TEST(ImageConverters, EightBitBitmapsThroughThePixelEngine) {
    QORBitmap rgb(4, 1, kRGB8);
    // Four RGB pixels: black, white, mid grey and pure red. The first three have equal channels
    // and must keep their value as grey; red shows the channel weighting.
    const unsigned char px[12] = {0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0};
    std::memcpy(rgb.data(), px, 12);

    // The capture spans all five conversions, so a failure message from any of them is caught by
    // the single search below.
    testing::internal::CaptureStderr();
    auto grey = convert_copy(rgb, kGrey8);
    auto rgba = convert_copy(rgb, kRGBA8);
    // The next three conversions dereference these two results, so a missing converter has to stop
    // the test here.
    ASSERT_TRUE(grey && rgba);
    auto back = convert_copy(*rgba, kRGB8);
    auto grey_rgba = convert_copy(*grey, kRGBA8);
    auto grey_rgb = convert_copy(*grey, kRGB8);
    auto rgba_grey = convert_copy(*rgba, kGrey8);
    // Pairs without an operation engine take the engine's generic path (which
    // says so); the conversion itself never fails.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Conversion failed"), std::string::npos);

    const unsigned char* g = as_bitmap(grey)->data();
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[1], 255);
    EXPECT_EQ(g[2], 128);
    EXPECT_EQ(g[3], 76);  // red's rounded grey
    EXPECT_EQ(as_bitmap(grey)->image_descriptor(), kGrey8);
    // RGB to RGBA and back must return the original 12 bytes: the added alpha is dropped and the
    // colours are not scaled by it.
    EXPECT_EQ(std::memcmp(as_bitmap(back)->data(), px, 12), 0);
    // Pixel i starts at byte 4 * i in RGBA, 3 * i in RGB and i in grey. For red, i = 3, the grey
    // value 76 is therefore expected at bytes 12 and 11 of the two colour results.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(as_bitmap(rgba)->data()[4 * i + 3], 255);
        EXPECT_EQ(as_bitmap(grey_rgba)->data()[4 * i], g[i]);
        EXPECT_EQ(as_bitmap(grey_rgba)->data()[4 * i + 3], 255);
        EXPECT_EQ(as_bitmap(grey_rgb)->data()[3 * i + 2], g[i]);
        EXPECT_EQ(as_bitmap(rgba_grey)->data()[i], g[i]);
    }
    // The source is left as it was.
    EXPECT_EQ(std::memcmp(rgb.data(), px, 12), 0);
}

TEST(ImageConverters, RunLengthRowsGoBottomUpAndAbsentRowsStayCleared) {
    // Run-length row 0 is the lowest line of the picture, while bitmap row 0 is the top one. In
    // this image of height 3, row 0 lands in bitmap row 2 and row 2 in bitmap row 0.
    RunLengthImage image(3, 3);
    const unsigned char bottom[3] = {10, 20, 30};
    // One row is built from three separate samples, the other from a width and a single value, so
    // both a varying and a uniform row are expanded.
    image.set_row(0, new RunLengthRow(bottom, 3, 1));
    image.set_row(2, new RunLengthRow(3, 200));
    // Row 1 is absent.
    struct Case {
        D target;
        int bytes_per_pixel;
    } cases[] = {{kGrey8, 1}, {kRGB8, 3}, {kRGBA8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes_per_pixel);
        auto result = convert_copy(image, c.target);
        QORBitmap* b = as_bitmap(result);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->image_descriptor(), c.target);
        const int n = c.bytes_per_pixel;
        // Checks one pixel of any of the three layouts: the grey value must fill the one or three
        // colour bytes, and a fourth byte, if there is one, must be opaque alpha.
        auto expect_pixel = [&](int row, int x, int g) {
            const unsigned char* p = b->row(row) + x * n;
            for (int k = 0; k < std::min(n, 3); ++k) EXPECT_EQ(p[k], g) << row << "," << x;
            if (n == 4) {
                EXPECT_EQ(p[3], 255);
            }
        };
        for (int x = 0; x < 3; ++x) {
            expect_pixel(0, x, 200);
            expect_pixel(2, x, bottom[x]);
            // All n bytes are compared with 0, alpha included. An absent row is thus fully
            // transparent in RGBA, unlike a stored row, whose alpha is 255.
            for (int k = 0; k < n; ++k) EXPECT_EQ(b->row(1)[x * n + k], 0);
        }
    }
}

TEST(ImageConverters, DepthConversionValuesInPlace) {
    struct Case {
        int depth;
        bool alpha;
        // Samples narrower than a byte are packed from the high bits down. 0xE4 is 11 10 01 00 in
        // binary, which gives 3, 2, 1 and two bits of padding; 0xF0, 0x80 gives 15, 0, 8 and four
        // bits of padding. Samples of 16 bits are listed low byte first.
        std::vector<unsigned char> pixels;  // one pixel, raw bytes
        int target_depth;
        bool target_alpha;
        // Widening maps the largest source value to the largest target value: factor 257 from 8 to
        // 16 bits, 17 from 4 to 8, 4369 from 4 to 16, 85 from 2 to 8 and 21845 from 2 to 16. So a
        // 4-bit 8 becomes 136 or 34952. Going from 16 to 8 bits keeps the high byte, 0x1234 to
        // 0x12. Added alpha is the maximum of the target depth.
        std::vector<int> samples;  // converted samples
    } cases[] = {
        {8, false, {0, 128, 255}, 16, false, {0, 128 * 257, 65535}},
        {8, false, {1, 2, 3}, 8, true, {1, 2, 3, 255}},
        {8, true, {1, 2, 3, 4}, 16, true, {257, 514, 771, 1028}},
        {16, false, {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x00}, 8, true, {0x12, 0xFF, 0x00, 255}},
        {4, false, {0xF0, 0x80}, 8, false, {255, 0, 136}},
        {4, true, {0xF0, 0x81}, 16, true, {65535, 0, 8 * 4369, 4369}},
        {2, false, {0xE4}, 8, false, {255, 170, 85}},
        {2, false, {0x1B}, 16, true, {0, 21845, 43690, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << (c.alpha ? "a" : "") << "->" << c.target_depth
                                        << (c.target_alpha ? "a" : ""));
        const D source(0, D::RGB, c.depth, c.alpha, true);
        const D target(0, D::RGB, c.target_depth, c.target_alpha, true);
        testing::internal::CaptureStderr();  // 2-bit descriptors have no bitmap type
        // Held by a raw pointer because the consuming apply below takes the bitmap over; a smart
        // pointer here would free it a second time.
        auto* bitmap = new QORBitmap(1, 1, source);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bitmap->is_valid());
        // Guards the memcpy below and checks the rounding to whole bytes: a 4-bit RGB pixel has 12
        // bits and occupies 2 bytes.
        ASSERT_EQ(bitmap->byte_count(), (long long)c.pixels.size());
        std::memcpy(bitmap->data(), c.pixels.data(), c.pixels.size());

        std::unique_ptr<ImageOpImp> conv(find_converter(source, target));
        ASSERT_NE(conv, nullptr);
        // The copy has to come first, since the source is gone after the consuming call. One
        // converter object serves both calls.
        std::unique_ptr<QORImage_VBC> copy(conv->apply_to_copy(bitmap));
        // The copy form leaves the source; the consuming form takes it.
        EXPECT_EQ(std::memcmp(bitmap->data(), c.pixels.data(), c.pixels.size()), 0);
        // From here on bitmap must not be touched; the result may or may not be the same object.
        std::unique_ptr<QORImage_VBC> moved(conv->apply(bitmap));
        // Both forms have to give identical pixels, so they go through the same checks.
        for (QORImage_VBC* result : {copy.get(), moved.get()}) {
            auto* b = dynamic_cast<QORBitmap*>(result);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->image_descriptor(), target);
            ASSERT_EQ(b->byte_count(), (long long)(c.samples.size() * (c.target_depth / 8)));
            for (size_t i = 0; i < c.samples.size(); ++i) {
                int v = b->data()[i];
                // Samples of 16 bits are read with memcpy in host byte order, which avoids reading
                // a byte buffer through a wider pointer.
                if (c.target_depth == 16) {
                    uint16_t w;
                    std::memcpy(&w, b->data() + 2 * i, 2);
                    v = w;
                }
                EXPECT_EQ(v, c.samples[i]) << i;
            }
        }
    }
}

TEST(ImageConverters, DepthConversionOfBorrowedMemoryLeavesIt) {
    unsigned char memory[6] = {1, 2, 3, 4, 5, 6};
    // The wrapper is handed to the consuming form below, but the six bytes belong to this function
    // and must survive it.
    auto* borrowed = new QORBitmap(2, 1, kRGB8, memory);
    std::unique_ptr<ImageOpImp> conv(find_converter(kRGB8, kRGBA8));
    ASSERT_NE(conv, nullptr);
    std::unique_ptr<QORImage_VBC> result(conv->apply(borrowed));
    auto* b = dynamic_cast<QORBitmap*>(result.get());
    ASSERT_NE(b, nullptr);
    // Two RGBA pixels need 8 bytes and the array has 6, so the result needs memory of its own.
    EXPECT_NE(b->data(), memory);
    const unsigned char expected[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_EQ(std::memcmp(b->data(), expected, 8), 0);
    const unsigned char untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(memory, untouched, 6), 0);
}

TEST(ImageConverters, DiskImagesAreReadWhole) {
    const D disk_rgb(D::KIND_DISK, D::RGB, 8, false, true);
    const unsigned char rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The 12 bytes are two rows of two RGB pixels, written to a temporary file that the
    // conversions below read back.
    std::unique_ptr<DiskImage> disk(DiskImage::create_temporary(2, 2, disk_rgb, rows));
    ASSERT_NE(disk, nullptr);

    auto same = convert_copy(*disk, kRGB8);
    ASSERT_NE(as_bitmap(same), nullptr);
    EXPECT_EQ(std::memcmp(as_bitmap(same)->data(), rows, 12), 0);

    // RGB rows into RGBA are read too, and made opaque.
    auto opaque = convert_copy(*disk, kRGBA8);
    ASSERT_NE(as_bitmap(opaque), nullptr);
    // Source bytes at 3 * i move to 4 * i: the second pixel, 4, 5, 6, is expected at bytes 4 to 6
    // with 255 at byte 7.
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(as_bitmap(opaque)->data()[4 * i + k], rows[3 * i + k]);
        EXPECT_EQ(as_bitmap(opaque)->data()[4 * i + 3], 255);
    }

    // A file shorter than the raster leaves the rest cleared.
    const D disk_grey(D::KIND_DISK, D::GREY, 8, false, true);
    // A 4 x 1 grey image takes the first four bytes of rows, 1, 2, 3, 4. Cutting the file to 2
    // bytes after creation leaves a descriptor and size that promise more than the file holds.
    std::unique_ptr<DiskImage> short_disk(DiskImage::create_temporary(4, 1, disk_grey, rows));
    ASSERT_NE(short_disk, nullptr);
    ASSERT_EQ(truncate(short_disk->path().c_str(), 2), 0);
    auto partial = convert_copy(*short_disk, kGrey8);
    ASSERT_NE(as_bitmap(partial), nullptr);
    const unsigned char expected[4] = {1, 2, 0, 0};
    EXPECT_EQ(std::memcmp(as_bitmap(partial)->data(), expected, 4), 0);
}

TEST(ImageConverters, PixmapImagesDrawThemselvesIntoTheBitmap) {
    QORPixmap pixmap(3, 2, QORPixmap::RGBA8);
    // Each colour byte is i * 5, at most 110, and each alpha is 128 + i, at least 131. The pixels
    // are thus partly transparent with every colour below its alpha.
    for (size_t i = 0; i < pixmap.data_size(); ++i)
        pixmap.data()[i] = static_cast<unsigned char>((i % 4) == 3 ? 128 + i : i * 5);
    // The image refers to the pixmap rather than to a copy of it, so the pixmap has to stay alive
    // as long as the image is used.
    PixmapDGImage image(&pixmap);
    auto result = convert_copy(image, kRGB8);
    QORBitmap* b = as_bitmap(result);
    ASSERT_NE(b, nullptr);

    // The same pixels as drawAt into a DG_RGB8 view.
    std::vector<unsigned char> view(18, 0);
    DGImage expected(DG_RGB8, view.data(), 3, 2);
    image.drawAt(0, 0, expected.bitmap());
    EXPECT_EQ(std::memcmp(b->data(), view.data(), 18), 0);

    // Converting through the front end leaves a wrapped pixmap untouched.
    std::vector<unsigned char> before(pixmap.data(), pixmap.data() + pixmap.data_size());
    ConvertToDescriptor to_bitmap(kRGBA8);
    // The front end consumes the wrapper created here, not the pixmap behind it. The target has
    // the pixmap's own format, so the bytes must come through unchanged, alpha included.
    std::unique_ptr<QORImage_VBC> own(to_bitmap.apply(new PixmapDGImage(&pixmap)));
    ASSERT_NE(as_bitmap(own), nullptr);
    EXPECT_EQ(std::memcmp(as_bitmap(own)->data(), before.data(), before.size()), 0);
    EXPECT_EQ(std::memcmp(pixmap.data(), before.data(), before.size()), 0);
}
// Operations with only bitmap implementations reach pixmap-backed images of
// every format through the converters; the wrapped pixmap stays as it was.
TEST(ImageConverters, NamedOperationsOnPixmapImages) {
    struct Case {
        uint32_t pixmap_type;
        int bytes_per_pixel;
        // The result must be the bitmap of the pixmap's own format, not a common fallback such as
        // RGBA.
        D expected;
    } cases[] = {{QORPixmap::RGBA8, 4, kRGBA8}, {QORPixmap::RGB8, 3, kRGB8}, {QORPixmap::GREY8, 1, kGrey8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixmap_type);
        QORPixmap pixmap(3, 2, c.pixmap_type);
        // Consecutive values from 10 up, at most 33, make every byte distinct, so a pixel taken
        // from the wrong place cannot compare equal.
        for (size_t i = 0; i < pixmap.data_size(); ++i) pixmap.data()[i] = static_cast<unsigned char>(10 + i);
        const std::vector<unsigned char> before(pixmap.data(), pixmap.data() + pixmap.data_size());

        ImageOpFrontEndOf<GrossRotateOp> rotate;
        // One quarter turn exchanges the sides, so the 3 x 2 source becomes 2 wide and 3 high.
        rotate.quarter_turns = 1;
        std::unique_ptr<QORImage_VBC> turned(rotate.apply(new PixmapDGImage(&pixmap)));
        QORBitmap* b = as_bitmap(turned);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->image_descriptor(), c.expected);
        ASSERT_EQ(b->width(), 2);
        ASSERT_EQ(b->height(), 3);
        // A quarter turn counter-clockwise: the top-left pixel comes from the
        // source's top-right one.
        EXPECT_EQ(std::memcmp(b->row(0), pixmap.pixel_address(2, 0), c.bytes_per_pixel), 0);
        EXPECT_EQ(std::memcmp(pixmap.data(), before.data(), before.size()), 0);

        ImageOpFrontEndOf<InvertOp> invert;
        PixmapDGImage image(&pixmap);
        // The copying form works on an image on the stack, which shows that it does not delete its
        // argument. The first byte, 10, must come back as 245.
        std::unique_ptr<QORImage_VBC> inverted(invert.apply_to_copy(&image));
        ASSERT_NE(as_bitmap(inverted), nullptr);
        EXPECT_EQ(as_bitmap(inverted)->data()[0], 255 - before[0]);
        EXPECT_EQ(std::memcmp(pixmap.data(), before.data(), before.size()), 0);
    }
}
}  // namespace
