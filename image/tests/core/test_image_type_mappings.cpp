/*
 * Checks the conversions between bitmap, pixmap and engine type numbers, and the handover of pixel
 * memory between the image classes that use them. The number mappings are tried in both
 * directions, and their error text is read from stderr along with the returned value. The
 * ownership tests follow one buffer by its address: an image that owns its pixels gives the buffer
 * up and is destroyed, while one that borrows them is refused and stays usable. Borrowed pixels
 * can still be reached through views.
 */
#include <gtest/gtest.h>

#include <string>

#include "DGImage.h"
#include "DGTypes.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "QORPixmap.h"

using namespace QORBitmapPixmapHelperFunctions;
using namespace QORBitmapDGHelperFunctions;

namespace {
// Runs f with stderr captured and returns what it printed after the first "): ", so the expected
// texts need not contain whatever prefix precedes the message. Text without that mark comes back
// whole, and silence comes back as an empty string.
template <class F>
std::string stderr_of(F f) {
    testing::internal::CaptureStderr();
    f();
    std::string text = testing::internal::GetCapturedStderr();
    size_t cut = text.find("): ");
    return cut == std::string::npos ? text : text.substr(cut + 3);
}
}  // namespace

TEST(ImageTypeMappings, BitmapPixmapAndEngineTypesCorrespond) {
    struct Row {
        int bitmap, pixmap, engine;
    };
    // An engine value of 0 means that the bitmap type has no engine counterpart, as for 4, 5 and
    // 8. Pixmap numbers 4 and 5 appear in no row because they are unsupported.
    const Row rows[] = {
        {0, 0, DG_RGBA8},   {1, 1, DG_RGB8},    {2, 8, DG_RGBA16},       {3, 9, DG_RGB16},
        {4, 6, 0},          {5, 7, 0},          {6, 12, DG_ABGR8},       {7, 13, DG_ABGR16},
        {8, 14, 0},         {9, 2, DG_GREY8},   {10, 3, DG_GREY_ALPHA8}, {11, 10, DG_GREY16},
        {12, 11, DG_GREY_ALPHA16},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bitmap);
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(pixmap_type_for_bitmap_type(r.bitmap), r.pixmap); }), "");
        EXPECT_EQ(stderr_of([&] { EXPECT_EQ(bitmap_type_for_pixmap_type(r.pixmap), r.bitmap); }), "");
        EXPECT_EQ(engine_type_for_bitmap_type(r.bitmap), r.engine);
        // The engine mapping can't be reversed for 0, since bitmap_type_for_engine_type reports 0
        // as unsupported.
        if (r.engine != 0) {
            EXPECT_EQ(bitmap_type_for_engine_type(r.engine), r.bitmap);
        }
        // The pixmap agrees on the layout: same bytes for the same size (even
        // widths: odd 4-bit rows are padded to a byte in pixmaps, packed in bitmaps).
        if (r.pixmap != 14) {
            QORPixmap p(6, 3, static_cast<uint32_t>(r.pixmap));
            EXPECT_EQ(static_cast<long long>(p.data_size()), QORBitmap::descriptor_for_type(r.bitmap).raster_bytes(6, 3));
        }
    }
}

TEST(ImageTypeMappings, UnknownCodesAreReportedAndGiveZero) {
    // A result of 0 is ambiguous, because 0 is also a valid bitmap and pixmap type; the message is
    // what marks a failure. engine_type_for_bitmap_type prints nothing, whether the bitmap type
    // merely lacks a counterpart (8) or doesn't exist (99).
    struct Case {
        int (*f)(int);
        int code;
        const char* message;
    };
    const Case cases[] = {
        {pixmap_type_for_bitmap_type, 13, "Unsupported QORBitmap type: 13\n"},
        {pixmap_type_for_bitmap_type, -1, "Unsupported QORBitmap type: -1\n"},
        {bitmap_type_for_pixmap_type, 4, "Unsupported QORPixmap type: 4\n"},
        {bitmap_type_for_pixmap_type, 5, "Unsupported QORPixmap type: 5\n"},
        {bitmap_type_for_pixmap_type, 15, "Unsupported QORPixmap type: 15\n"},
        {bitmap_type_for_engine_type, 1005, "Unsupported DirectBitmap type: 1005\n"},
        {bitmap_type_for_engine_type, 0, "Unsupported DirectBitmap type: 0\n"},
        {engine_type_for_bitmap_type, 8, ""},
        {engine_type_for_bitmap_type, 99, ""},
    };
    for (const Case& c : cases) {
        // Starting at -1 proves that the 0 checked below was returned by the call.
        int result = -1;
        EXPECT_EQ(stderr_of([&] { result = c.f(c.code); }), c.message);
        EXPECT_EQ(result, 0);
    }
}

TEST(ImageTypeMappings, MemoryIsHandedOverWithoutCopying) {
    auto* b = new QORBitmap(3, 2, QORBitmap::GREY_ALPHA8);
    // The address is kept because b may not be touched after the handover. Finding the same
    // address in the pixmap and again in the second bitmap shows that nothing was copied.
    unsigned char* memory = b->data();
    memory[0] = 42;
    QORPixmap* p = pixmap_from_bitmap(b);  // b is gone
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data(), memory);
    EXPECT_TRUE(p->owns_data());
    EXPECT_EQ(p->type(), 3u);
    QORBitmap* back = bitmap_from_pixmap(p);  // p is gone
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->data(), memory);
    EXPECT_EQ(back->type(), QORBitmap::GREY_ALPHA8);
    EXPECT_TRUE(back->owns_pixels());
    EXPECT_EQ(back->data()[0], 42);
    delete back;

    auto* grey16 = new QORPixmap(2, 2, QORPixmap::GREY16);
    QORBitmap* g = bitmap_from_pixmap(grey16);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type(), 11);
    EXPECT_EQ(g->image_descriptor().depth(), 16);
    delete g;
}

TEST(ImageTypeMappings, BorrowedMemoryIsNeverHandedOver) {
    // Twelve bytes hold exactly 2 by 2 pixels of three bytes each.
    unsigned char memory[12] = {};
    QORBitmap borrowed(2, 2, QORBitmap::RGB8, memory);
    EXPECT_EQ(pixmap_from_bitmap(&borrowed), nullptr);
    EXPECT_EQ(borrowed.data(), memory);
    EXPECT_EQ(pixmap_from_bitmap(nullptr), nullptr);
    EXPECT_EQ(pixmap_from_image(&borrowed), nullptr);

    QORPixmap view_of_caller(2, 2, QORPixmap::RGB8, memory, false);
    EXPECT_EQ(bitmap_from_pixmap(&view_of_caller), nullptr);  // stays with us
    EXPECT_EQ(view_of_caller.data(), memory);

    std::unique_ptr<QORPixmap> view(pixmap_view_of_bitmap(&borrowed));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->data(), memory);
    // The view doesn't own the array, so deleting the view leaves the stack memory alone.
    EXPECT_FALSE(view->owns_data());
    EXPECT_EQ(view->type(), 1u);

    std::unique_ptr<DGImage> engine(engine_image_of_bitmap(&borrowed));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->type(), DG_RGB8);
    EXPECT_EQ(engine->width(), 2);
    QORBitmap rgb4(2, 2, QORBitmap::RGB4);
    EXPECT_EQ(engine_image_of_bitmap(&rgb4), nullptr);  // no engine type to view it with
}

TEST(ImageTypeMappings, PixmapFromImageTakesBitmapsOver) {
    auto* b = new QORBitmap(2, 1, QORBitmap::RGBA16);
    unsigned char* memory = b->data();
    QORPixmap* p = pixmap_from_image(b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data(), memory);
    EXPECT_EQ(p->type(), 8u);
    // The bitmap went away in the conversion, so this is the one delete that releases the buffer.
    delete p;
}
