/*
 * Checks what surrounds the pixel engines: the sizes and flags an image record gets from its type,
 * who owns the raster memory, and how source rectangles, clips, fill colours and fills behave. The
 * tests build a DGImage, change it directly or through its bitmap, and read the results from the
 * image, the bitmap or the shared record. The rectangle tests cut requested areas against the
 * raster, and clip_to also leaves a start position and a cursor in the record. The fill tests
 * depend on a packed 32-bit colour word being set first, since fill repeats that word over the
 * raster.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "DGBitmap.h"
#include "DGImage.h"
#include "DGTypes.h"
#include "dg_test_support.h"

// The odd width shows that rows aren't padded: 13 RGB8 pixels take 39 bytes, not 40, and 13
// one-bit pixels take 2 bytes. Run-length and solid types have no fixed row size, so they report
// 0.
TEST(DGImageRecord, RowAndRasterSizesFollowTheTypeTable) {
    // A 13 x 3 raster of each type: row bytes, raster bytes, flags.
    struct Case {
        int type;
        int row_bytes;
        uint32_t flags;
    } cases[] = {
        {DG_RGBA8, 52, 0},          {DG_RGBA8_DIVIDED, 52, DG_COLOUR_DIVIDED},
        {DG_ABGR8, 52, 0},          {DG_RGB8, 39, 0},
        {DG_GREY8, 13, 0},          {DG_BGRA8, 52, 0},
        {DG_GREY16, 26, 0},         {DG_RGB16, 78, 0},
        {DG_RGBA16, 104, 0},        {DG_RGBA16_DIVIDED, 104, DG_COLOUR_DIVIDED},
        {DG_ABGR16, 104, 0},        {DG_GREY_ALPHA8, 26, 0},
        {DG_GREY_ALPHA16, 52, 0},   {DG_GREY8_PAIR, 26, 0},
        {DG_RUNS_LINE, 0, 0x21},    {DG_RUNS_FILL, 0, 0x21},
        {DG_TINT_MASK8, 13, 0},     {DG_SOLID, 0, DG_NO_DIRECT_ACCESS},
        {DG_BITMASK1, 2, 0},        {DG_BGR8, 39, 0},
        {DG_RGB555_LOW, 26, 0},     {DG_RGB555, 26, 0},
        {DG_RGB565_5, 26, 0},       {DG_RGB16_MASKED, 26, 0},
        {DG_RUNS_OTHER, 0, 0x21},   {DG_ABGR8_ALT, 52, 0},
    };
    // Makes a newly defined type fail here until it gets a row in this table.
    ASSERT_EQ(std::size(cases), size_t(DG_DEFINED_TYPES));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DGImage image(c.type, nullptr, 13, 3);
        const DGImageRecord& r = image.record();
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.bytes_per_row, c.row_bytes);
        EXPECT_EQ(r.size_bytes, int64_t(c.row_bytes) * 3);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.width, 13);
        EXPECT_EQ(r.row_pixels, 13);
        EXPECT_EQ(r.height, 3);
        // Holds even for types whose raster size is 0, so data can be relied on for each defined
        // type.
        ASSERT_NE(r.data, nullptr);
        EXPECT_EQ(r.owns_data, 1);
        EXPECT_EQ(image.source_width(), 13);
        EXPECT_EQ(image.source_height(), 3);
        EXPECT_EQ(image.bitmap().clip_width(), 13);
        EXPECT_EQ(image.bitmap().clip_height(), 3);
        EXPECT_EQ(image.bitmap().fill_colour(), 0u);
        // New memory is cleared.
        for (int64_t i = 0; i < r.size_bytes; ++i) ASSERT_EQ(r.data[i], 0) << i;
    }
}

// Such an image can still be built, but it has no row or raster bytes. dg_type_info returns null
// for these codes, so callers must check before using the result.
TEST(DGImageRecord, CodesOutsideTheTableHaveNoRow) {
    for (int code : {999, 1026, 1033, -5}) {
        EXPECT_EQ(dg_type_info(code), nullptr);
        DGImage image(code, nullptr, 4, 4);
        EXPECT_EQ(image.record().bytes_per_row, 0);
        EXPECT_EQ(image.record().size_bytes, 0);
    }
    ASSERT_NE(dg_type_info(DG_ABGR8_ALT), nullptr);
    EXPECT_EQ(dg_type_info(DG_ABGR8_ALT)->layout, dg_type_info(DG_ABGR8)->layout);
}

// The inner scope destroys the image while the vector is still alive. Had the image freed the
// memory, the vector would free it a second time. The 7 also shows that given memory isn't
// cleared, unlike memory the image allocates itself.
TEST(DGImageRecord, GivenMemoryIsUsedAndNotOwned) {
    std::vector<uint8_t> memory(4 * 4 * 4, 7);
    {
        DGImage image(DG_RGBA8, memory.data(), 4, 4);
        EXPECT_EQ(image.record().data, memory.data());
        EXPECT_EQ(image.record().owns_data, 0);
    }
    EXPECT_EQ(memory[0], 7);  // still ours, unchanged
}

// At 8 bytes a pixel, 2^20 by 2^20 would need 2^43 bytes. Such a request, like a negative width,
// gives an image of size 0 instead of a failed allocation or a wrapped size.
TEST(DGImageRecord, OversizedAndNegativeSizesGiveAnEmptyImage) {
    DGImage huge(DG_RGBA16, nullptr, 1 << 20, 1 << 20);
    EXPECT_EQ(huge.width(), 0);
    EXPECT_EQ(huge.height(), 0);
    DGImage negative(DG_RGBA8, nullptr, -3, 5);
    EXPECT_EQ(negative.width(), 0);
    EXPECT_EQ(negative.record().size_bytes, 0);
}

TEST(DGImageRecord, ImageOverABitmapMapsTheOldCodesAndKeepsTheMasks) {
    // Four bytes a pixel is the widest type in these cases, so one buffer serves all of them.
    std::vector<uint8_t> memory(8 * 2 * 4);
    struct Case {
        int code, expected;
    } cases[] = {{100, DG_RGBA8}, {101, DG_RGB8}, {102, DG_GREY8}, {103, DG_BGRA8}, {DG_RGB16_MASKED, DG_RGB16_MASKED}};
    for (const Case& c : cases) {
        DGImageRecord rec;
        rec.type = c.code;
        rec.data = memory.data();
        rec.width = 8;
        rec.height = 2;
        rec.red_mask = 0xF800;
        rec.red_shift = 11;
        rec.green_expand = 3;
        DGBitmap bitmap(rec);
        // The image uses the bitmap's memory without owning it and carries over the mask, shift
        // and expand fields, which a masked 16-bit type needs to find its channels.
        DGImage image(bitmap);
        EXPECT_EQ(image.type(), c.expected);
        EXPECT_EQ(image.record().data, memory.data());
        EXPECT_EQ(image.record().owns_data, 0);
        EXPECT_EQ(image.width(), 8);
        EXPECT_EQ(image.record().red_mask, 0xF800u);
        EXPECT_EQ(image.record().red_shift, 11);
        EXPECT_EQ(image.record().green_expand, 3);
    }
}

// A rectangle starting at -5 with width 20 ends at 15, so it keeps x = 0 and width 15. Negative
// and zero sizes differ: negative means up to the edge, zero means keep the size already set.
TEST(DGImageSourceRect, ClampsToTheImage) {
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {-5, 0, 20, 10, 0, 0, 15, 10},     // starts left of the image: loses the part outside
        {90, 40, 50, 50, 90, 40, 10, 10},  // runs past the right and top
        {10, 5, -1, -1, 10, 5, 90, 45},    // negative size: the rest of the row and column
        {150, 70, 5, 5, 100, 50, 0, 0},    // wholly outside
        {20, 10, 0, 0, 20, 10, 100, 50},   // zero size leaves the size
    };
    for (const Case& c : cases) {
        // Each case needs a new image, because a zero size keeps the earlier one; the last case
        // expects the initial 100 by 50.
        DGImage image(DG_GREY8, nullptr, 100, 50);
        image.set_source_rect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(image.source_x(), c.ex);
        EXPECT_EQ(image.source_y(), c.ey);
        EXPECT_EQ(image.source_width(), c.ew);
        EXPECT_EQ(image.source_height(), c.eh);
    }
    // A plain region has no raster to clamp to and stores the numbers as given, negatives
    // included.
    DGRegion region;
    region.set_source_rect(-5, -6, -7, -8);
    EXPECT_EQ(region.source_x(), -5);
    EXPECT_EQ(region.source_height(), -8);
}

TEST(DGBitmapClip, SetClipStaysInsideTheRaster) {
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {90, 40, 50, 50, 90, 40, 10, 10},
        {-10, -10, 30, 20, 0, 0, 20, 10},
        {10, 10, 5, 5, 10, 10, 5, 5},
        {200, 80, 5, 5, 100, 50, 0, 0},
    };
    // One image serves all cases on purpose: the second clip starts at 0, 0 although the first
    // began at 90, 40. So set_clip cuts against the raster and not against the clip in force.
    DGImage image(DG_RGBA8, nullptr, 100, 50);
    DGBitmap& bm = image.bitmap();
    for (const Case& c : cases) {
        bm.set_clip(c.x, c.y, c.w, c.h);
        EXPECT_EQ(bm.clip_x(), c.ex);
        EXPECT_EQ(bm.clip_y(), c.ey);
        EXPECT_EQ(bm.clip_width(), c.ew);
        EXPECT_EQ(bm.clip_height(), c.eh);
    }
    bm.reset_clip();
    EXPECT_EQ(bm.clip_x(), 0);
    EXPECT_EQ(bm.clip_width(), 100);
    EXPECT_EQ(bm.clip_height(), 50);
}

// ox is what is cut from the left, but oy is what is cut from the end with the larger y. An area
// at y = 45 with height 10 ends at 55, 5 beyond the raster, so oy is 5. The cursor row counts the
// same way: y = 5 and height 10 give 50 - 5 - 10 = 35.
TEST(DGBitmapClip, ClipToPlacesTheAreaAndItsCursor) {
    struct Case {
        // The clip is set first; x, y, w and h are the area that is then cut to it.
        int clip[4];
        int x, y, w, h;
        bool remains;
        // Sizes may be zero or negative when nothing remains, as -10 shows, so callers must test
        // the returned flag before using them. The cursor values of -1 mark cases where the cursor
        // isn't checked.
        int ox, oy, cw, ch, x_start, y_start, cursor_row, cursor_column;
    } cases[] = {
        {{0, 0, 100, 50}, -3, 5, 10, 10, true, 3, 0, 7, 10, 0, 5, 35, 0},
        {{0, 0, 100, 50}, 95, 45, 10, 10, true, 0, 5, 5, 5, 95, 45, 0, 95},
        {{10, 10, 20, 20}, 0, 0, 100, 50, true, 10, 20, 20, 20, 10, 10, 20, 10},
        {{0, 0, 100, 50}, 100, 0, 10, 10, false, 0, 0, 0, 10, 100, 0, -1, -1},
        {{0, 0, 100, 50}, -20, -20, 10, 10, false, 20, 0, -10, -10, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        DGImage image(DG_RGBA8, nullptr, 100, 50);
        DGBitmap& bm = image.bitmap();
        bm.set_clip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        int ox, oy, cw, ch;
        EXPECT_EQ(bm.clip_to(c.x, c.y, c.w, c.h, ox, oy, cw, ch), c.remains);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
        EXPECT_EQ(cw, c.cw);
        EXPECT_EQ(ch, c.ch);
        EXPECT_EQ(image.record().x_start, c.x_start);
        EXPECT_EQ(image.record().y_start, c.y_start);
        if (c.remains) {
            EXPECT_EQ(image.record().cursor, dgt::at(image, c.cursor_column, c.cursor_row));
        }
    }
}

TEST(DGBitmapColour, PackColourFollowsTheLayoutAndDepth) {
    struct Case {
        int type;
        float r, g, b, a;
        uint32_t word;
    } cases[] = {
        {DG_RGBA8, 1, 0, 0, 1, 0xFF0000FFu},      // bytes FF 00 00 FF from the low byte
        {DG_ABGR8, 1, 0, 0, 1, 0xFF0000FFu},      // the same bytes, read there as A, B, G, R
        {DG_BGRA8, 1, 0, 0, 0.5f, 0x80FF0000u},   // blue first
        {DG_GREY8, 1, 0, 0, 1, 0x4C4C4C4Cu},      // four bytes of trunc(0.2989 * 255 + 0.5) = 76
        {DG_GREY_ALPHA8, 1, 1, 1, 0, 0x00FFFFFFu},
        {DG_BITMASK1, 1, 1, 1, 1, 0xFFFFFFFFu},   // one bit repeated over all 32
        {DG_BITMASK1, 0, 0, 0, 0, 0u},
        {DG_RGB555, 1, 0, 0, 0, 0xC0007C00u},     // (B, G, R, A) levels in 20 bits, repeated above (cut at 32)
        {DG_RGBA16, 1, 0.5f, 0, 1, 0x8000FFFFu},  // only R and G fit in the word
        {DG_RGBA8, 2.0f, -1.0f, 0.25f, 1, 0xFF4000FFu},  // out-of-range values stay in their byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DGImage image(c.type, nullptr, 2, 2);
        image.bitmap().pack_colour(c.r, c.g, c.b, c.a);
        EXPECT_EQ(image.bitmap().fill_colour(), c.word);
    }
    // The colour set beforehand shows that pack_colour leaves the word alone rather than setting
    // it to 0.
    DGImage unknown(1030, nullptr, 2, 2);
    unknown.bitmap().set_fill_colour(0x12345678u);
    unknown.bitmap().pack_colour(1, 1, 1, 1);  // no bits per channel: nothing happens
    EXPECT_EQ(unknown.bitmap().fill_colour(), 0x12345678u);
}

// For a solid image the answer depends on the top byte of the fill colour: 0xFF is opaque, 0x80 is
// not. It can change with each new colour, so it shouldn't be kept across a colour change. Other
// types are decided by their layout.
TEST(DGBitmapColour, HasAlphaByLayoutAndOpaqueSolids) {
    DGImage solid(DG_SOLID, nullptr, 1, 1);
    solid.bitmap().set_fill_colour(0xFF102030u);
    EXPECT_FALSE(solid.bitmap().has_alpha());
    solid.bitmap().set_fill_colour(0x80102030u);
    EXPECT_TRUE(solid.bitmap().has_alpha());
    // Only the bitmap inside an image knows about solid colours.
    DGBitmap plain(solid.record());
    plain.set_fill_colour(0xFF000000u);
    EXPECT_TRUE(plain.has_alpha());

    struct Case {
        int type;
        bool alpha;
    } cases[] = {{DG_RGBA8, true},  {DG_RGB8, false},       {DG_BGRA8, true},        {DG_ABGR16, true},
                 {DG_GREY8, false}, {DG_GREY_ALPHA8, true}, {DG_RGB565_5, false}, {DG_RUNS_FILL, true}};
    for (const Case& c : cases) {
        DGImage image(c.type, nullptr, 1, 1);
        EXPECT_EQ(image.bitmap().has_alpha(), c.alpha) << c.type;
    }
}

// The low byte of the word goes first in memory, so 0x04030201 fills as 1, 2, 3, 4.
TEST(DGBitmapFill, WritesTheWordOverTheWholeRaster) {
    DGImage image(DG_RGBA8, nullptr, 5, 3);
    image.bitmap().set_clip(1, 1, 1, 1);  // fill ignores the clip
    image.bitmap().set_fill_colour(0x04030201u);
    image.bitmap().fill();
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(dgt::rgba(image, x, row), (std::array<uint8_t, 4>{1, 2, 3, 4}));

    // 15 bytes a row: three words, then the word's three low bytes.
    DGImage rgb(DG_RGB8, nullptr, 5, 2);
    rgb.bitmap().set_fill_colour(0x04030201u);
    rgb.bitmap().fill();
    // Both rows must match this, so the word starts afresh in each row. A pattern running on
    // across rows would begin the second row with 4.
    const uint8_t expected[15] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3};
    for (int row = 0; row < 2; ++row) EXPECT_EQ(std::memcmp(dgt::at(rgb, 0, row), expected, 15), 0);
}

// The images keep their initial fill colour of 0, so fill should clear them. Types flagged as
// having no direct access, or with 0 bytes per pixel, must keep their bytes.
TEST(DGBitmapFill, ZeroClearsEveryTypeWithWholeBytesAndNothingWithoutAccess) {
    for (int type = DG_FIRST_TYPE; type < DG_FIRST_TYPE + DG_DEFINED_TYPES; ++type) {
        DGImage image(type, nullptr, 7, 3);
        dgt::fill_bytes(image, 99);
        const std::vector<uint8_t> before = dgt::bytes_of(image);
        image.bitmap().fill();
        const std::vector<uint8_t> after = dgt::bytes_of(image);
        const DGImageRecord& r = image.record();
        if ((r.flags & DG_NO_DIRECT_ACCESS) || r.bytes_per_pixel == 0) {
            EXPECT_EQ(after, before) << type;
        } else {
            for (uint8_t b : after) ASSERT_EQ(b, 0) << type;
        }
    }
    // A solid reports a raster size of 0, so comparing its raster above shows little; its first
    // byte is checked directly, and with a non-zero colour.
    DGImage solid(DG_SOLID, nullptr, 3, 3);
    solid.record().data[0] = 9;
    solid.bitmap().set_fill_colour(0x11223344u);
    solid.bitmap().fill();
    EXPECT_EQ(solid.record().data[0], 9);
}

// Filtering is the 0x04 bit: 0x21 becomes 0x25 and goes back to 0x21. Assigning the flags instead
// of changing that one bit would lose the run-length flags.
TEST(DGBitmapFlags, SetFilteredKeepsTheOtherFlags) {
    DGImage runs(DG_RUNS_LINE, nullptr, 2, 2);
    runs.bitmap().set_filtered(true);
    EXPECT_EQ(runs.record().flags, 0x25u);
    EXPECT_TRUE(runs.bitmap().filtered());
    runs.bitmap().set_filtered(false);
    EXPECT_EQ(runs.record().flags, 0x21u);
}
