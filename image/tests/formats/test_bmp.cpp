// BMP files: every depth, row padding and order, the run-length schemes, the
// 32-bit fourth byte, densities, and refused or hostile headers, with a
// cross-check against netpbm's writer where it is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BmpReader.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TempFolder.h"
#include "reader_test_support.h"

namespace {

using namespace readertest;

// Appends the low n bytes of v, lowest byte first, as BMP headers store their numbers. The type
// 0x4D42 put with n = 2 becomes the bytes 0x42 0x4D, "BM". n must not exceed 4, since a shift by
// 32 bits on a 32-bit value is undefined.
void put(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// One BMP file as header fields plus raw parts, which bytes() lays out in file order. The defaults
// describe an uncompressed 24-bit 1 x 1 image with no pixel data, so a test sets just the fields
// its case is about. Fields are written as given, even when they contradict each other, which is
// how the malformed files are made.
struct Bmp {
    int bits = 24;
    int32_t width = 1;
    int32_t height = 1;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    int32_t x_ppm = 2835;
    int32_t y_ppm = 2835;
    uint32_t header_size = 40;
    uint16_t type = 0x4D42;
    Bytes table;    // blue, green, red, reserved per entry
    Bytes between;  // after the table, before the pixels
    Bytes block;
    int64_t offset = -1;  // the pixel data offset written; -1: where the block starts

    // Writes the 14-byte file header and 40 bytes of info header, 54 in all, then table, between
    // and block. Changing header_size alters the stored number alone; the 40 bytes are still
    // written. The file size and image size fields are left at 0, so each read in these tests also
    // shows that the reader does not depend on them.
    Bytes bytes() const {
        Bytes b;
        put(b, type, 2);
        put(b, 0, 4);
        put(b, 0, 4);
        // Without an explicit offset the field points at the first byte of block: a table of 4
        // entries and nothing between gives 54 + 16 = 70. A test sets offset to make the field
        // disagree with the layout.
        put(b, offset >= 0 ? static_cast<uint32_t>(offset) : static_cast<uint32_t>(54 + table.size() + between.size()),
            4);
        put(b, header_size, 4);
        // The cast keeps the two's complement bits, so a height of -2 is stored as 0xFFFFFFFE and
        // reads back as -2.
        put(b, static_cast<uint32_t>(width), 4);
        put(b, static_cast<uint32_t>(height), 4);
        put(b, 1, 2);
        put(b, static_cast<uint32_t>(bits), 2);
        put(b, compression, 4);
        put(b, 0, 4);
        put(b, static_cast<uint32_t>(x_ppm), 4);
        put(b, static_cast<uint32_t>(y_ppm), 4);
        put(b, colours_used, 4);
        put(b, 0, 4);
        b.insert(b.end(), table.begin(), table.end());
        b.insert(b.end(), between.begin(), between.end());
        b.insert(b.end(), block.begin(), block.end());
        return b;
    }
};

// Entry i is (i * 10, i * 10 + 1, i * 10 + 2) in red, green, blue.
Bytes table_of(int n) {
    // The bytes go in as blue, green, red, reserved, the order of a BMP table. Entry 3 is stored
    // as 32, 31, 30, 0 and is expected back as colour(3). n can be at most 26, as i * 10 + 2 no
    // longer fits a byte from i = 26 on.
    Bytes t;
    for (int i = 0; i < n; ++i) {
        t.push_back(static_cast<unsigned char>(i * 10 + 2));
        t.push_back(static_cast<unsigned char>(i * 10 + 1));
        t.push_back(static_cast<unsigned char>(i * 10));
        t.push_back(0);
    }
    return t;
}

// The opaque RGBA pixel a reader must produce for index i of table_of, in red, green, blue order.
// The three parts differ, so swapped channels show up in a comparison.
Bytes colour(int i) {
    return {static_cast<unsigned char>(i * 10), static_cast<unsigned char>(i * 10 + 1),
            static_cast<unsigned char>(i * 10 + 2), 255};
}

// Joins pixels into one flat buffer that compares directly with Read::pixels(), top row first.
Bytes pixels_of(std::initializer_list<Bytes> list) {
    Bytes out;
    for (const Bytes& p : list) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The value of a pixel that the file never supplied: fully transparent, unlike kBlack, whose alpha
// is 255.
const Bytes kNone = {0, 0, 0, 0};
const Bytes kWhite = {255, 255, 255, 255};
const Bytes kBlack = {0, 0, 0, 255};

Read read_file(const std::string& path, bool header_only = false) { return read_with<BmpReader>(path, header_only); }

// Writes the file under the name t.bmp and reads it back. The name matters: the tests of refused
// files look for "t.bmp:" in front of the message.
Read read_bmp(const TempFolder& dir, const Bmp& bmp, bool header_only = false) {
    const Bytes b = bmp.bytes();
    return read_file(dir.write("t.bmp", std::string(b.begin(), b.end())), header_only);
}

// Builds the usual case, with colours_used matching the table. That count is taken before the
// table is moved into the Bmp, because a moved-from vector can no longer be relied on for its
// size.
Bmp make(int bits, int32_t width, int32_t height, Bytes block, Bytes table = {}, uint32_t compression = 0) {
    Bmp b;
    b.bits = bits;
    b.width = width;
    b.height = height;
    b.block = std::move(block);
    // Four bytes make an entry, so table_of(16), 64 bytes, gives 16; an empty table gives 0.
    b.colours_used = static_cast<uint32_t>(table.size() / 4);
    b.table = std::move(table);
    b.compression = compression;
    return b;
}

// Each case gives the stored bytes and the expected RGBA pixels. A positive height stores the
// bottom row first, so in the two-row cases the second stored row comes first in the expected
// pixels; a negative height keeps the stored order.
TEST(BmpReader, DecodesEveryDepthBottomUp) {
    struct Case {
        const char* what;
        Bmp bmp;
        Bytes pixels;  // RGBA, top row first
    };
    // In the 1-bit case 0xA0 0x40 is 10100000 01000000, highest bit first, so pixels 0, 2 and 9
    // are white. Straight alpha is multiplied in: red 200 with alpha 128 gives 200 * 128 / 255 =
    // 100. A fourth byte of 0 in all pixels counts as no alpha at all, hence opaque. The short
    // block holds one pixel, which lands at the left of the bottom row.
    const Case cases[] = {
        // Rows of 12 bytes: 9 of pixels, 3 of padding.
        {"24-bit width 3",
         make(24, 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}),
         pixels_of({{13, 12, 11, 255}, {16, 15, 14, 255}, {19, 18, 17, 255},
                    {3, 2, 1, 255}, {6, 5, 4, 255}, {9, 8, 7, 255}})},
        {"24-bit top-down", make(24, 1, -2, {1, 2, 3, 0, 4, 5, 6, 0}),
         pixels_of({{3, 2, 1, 255}, {6, 5, 4, 255}})},
        // The colour table (red, blue) is not used for 1 bit.
        {"1-bit black and white", make(1, 10, 1, {0xA0, 0x40, 0, 0}, {0, 0, 255, 0, 255, 0, 0, 0}),
         pixels_of({kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite})},
        {"4-bit", make(4, 3, 1, {0x12, 0x30, 0, 0}, table_of(16)), pixels_of({colour(1), colour(2), colour(3)})},
        {"8-bit padded rows", make(8, 2, 2, {4, 5, 0, 0, 6, 7, 0, 0}, table_of(8)),
         pixels_of({colour(6), colour(7), colour(4), colour(5)})},
        {"8-bit index beyond the table", make(8, 2, 1, {1, 200, 0, 0}, table_of(2)), pixels_of({colour(1), kNone})},
        {"32-bit with zero alpha is opaque", make(32, 2, 1, {1, 2, 3, 0, 4, 5, 6, 0}),
         pixels_of({{3, 2, 1, 255}, {6, 5, 4, 255}})},
        {"32-bit straight alpha is premultiplied", make(32, 2, 1, {100, 50, 200, 128, 10, 20, 30, 255}),
         pixels_of({{100, 25, 50, 128}, {30, 20, 10, 255}})},
        {"short block leaves transparent pixels", make(24, 2, 2, {1, 2, 3}), pixels_of({kNone, kNone, {3, 2, 1, 255}, kNone})},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bmp(dir, c.bmp);
        EXPECT_EQ(r.code, 0) << r.err;
        // Every depth comes out as four samples, even those that store no alpha.
        EXPECT_EQ(r.pixmap->samples_per_pixel(), 4u);
        EXPECT_EQ(r.pixmap->width(), c.bmp.width);
        // The sign of the height gives the row order and is not part of the size, so the pixmap
        // has the absolute value.
        EXPECT_EQ(r.pixmap->height(), std::abs(c.bmp.height));
        EXPECT_EQ(r.pixels(), c.pixels);
    }
}

// Bit field masks as they stand in the file, four bytes each, lowest byte first.
Bytes words(std::initializer_list<uint32_t> list) {
    Bytes b;
    for (uint32_t v : list) put(b, v, 4);
    return b;
}

// Whatever lies between the colour table and the pixels is skipped by the
// file's pixel offset; an offset the file cannot mean leaves the pixels right
// after the table.
TEST(BmpReader, PixelsStartAtTheFileOffset) {
    struct Case {
        const char* what;
        Bmp bmp;
        Bytes pixels;
        int code;
    };
    // Four entries are stored but two are declared, so the pixels are at 54 + 16 = 70 and not at
    // 54 + 8 = 62. Starting at 62 would take the bytes 22 and 21 of entry 2 as indices.
    Bmp larger_table = make(8, 2, 1, {1, 0, 0, 0}, table_of(4));
    larger_table.colours_used = 2;
    Bmp padded = make(24, 1, 1, {1, 2, 3, 0});
    padded.between = {9, 9, 9, 9, 9, 9};
    Bmp offset_past_end = make(24, 1, 1, {1, 2, 3, 0});
    // The file is 58 bytes long, so 4000 cannot be meant and the pixels are read from 54.
    offset_past_end.offset = 4000;
    Bmp offset_in_table = make(8, 1, 1, {1, 0, 0, 0}, table_of(2));
    // Byte 54 is the first table byte, so following this offset would read the value 2 as an
    // index, which is beyond the two entries. The pixels are at 54 + 8 = 62.
    offset_in_table.offset = 54;
    // The masks follow the 40-byte header when compression is 3, and between is where they go.
    // Three masks take 12 bytes, so the default offset is 66; an offset of 54 would point at the
    // masks themselves.
    auto bit_fields = [](std::initializer_list<uint32_t> masks, int64_t offset = -1) {
        Bmp b = make(32, 2, 1, {1, 2, 3, 0, 4, 5, 6, 0}, {}, 3);
        b.between = words(masks);
        b.offset = offset;
        return b;
    };
    // The alpha variant: four masks, the fourth byte straight alpha.
    auto alpha_bit_fields = [](std::initializer_list<uint32_t> masks) {
        Bmp b = make(32, 2, 1, {1, 2, 3, 128, 4, 5, 6, 255}, {}, 6);
        b.between = words(masks);
        return b;
    };
    // The accepted masks are 8 bits each, in the order that matches blue, green, red bytes; other
    // layouts are refused with code 5. Premultiplying rounds to nearest: red 3 with alpha 128 is
    // 1.51 and gives 2, blue 1 is 0.50 and gives 1. With the masks cut short, the word in the
    // place of the fourth one is the first pixel, 0x80030201.
    const Case cases[] = {
        {"table larger than colours used", larger_table, pixels_of({colour(1), colour(0)}), 0},
        {"padding before the pixels", padded, pixels_of({{3, 2, 1, 255}}), 0},
        {"offset past the end", offset_past_end, pixels_of({{3, 2, 1, 255}}), 0},
        {"offset inside the table", offset_in_table, pixels_of({colour(1)}), 0},
        {"32-bit bit fields", bit_fields({0xFF0000, 0xFF00, 0xFF}), pixels_of({{3, 2, 1, 255}, {6, 5, 4, 255}}), 0},
        {"32-bit bit fields, offset inside the masks", bit_fields({0xFF0000, 0xFF00, 0xFF}, 54),
         pixels_of({{3, 2, 1, 255}, {6, 5, 4, 255}}), 0},
        {"32-bit bit fields red and blue swapped", bit_fields({0xFF, 0xFF00, 0xFF0000}), {}, 5},
        {"32-bit bit fields of 10 bits", bit_fields({0x3FF00000, 0xFFC00, 0x3FF}), {}, 5},
        {"32-bit alpha bit fields", alpha_bit_fields({0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
         pixels_of({{2, 1, 1, 128}, {6, 5, 4, 255}}), 0},
        {"32-bit alpha bit fields, alpha first", alpha_bit_fields({0xFF000000, 0xFF0000, 0xFF00, 0xFF}), {}, 5},
        {"32-bit alpha bit fields red and blue swapped", alpha_bit_fields({0xFF, 0xFF00, 0xFF0000, 0xFF000000}), {},
         5},
        {"32-bit alpha bit fields, masks cut short", alpha_bit_fields({0xFF0000, 0xFF00, 0xFF}), {}, 5},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bmp(dir, c.bmp);
        EXPECT_EQ(r.code, c.code) << r.err;
        // This holds for refused files too: they expect an empty buffer, which is what pixels()
        // returns when the pixmap has no data.
        EXPECT_EQ(r.pixels(), c.pixels);
        if (c.code == 5) {
            EXPECT_NE(r.err.find("t.bmp: Unsupported type."), std::string::npos) << r.err;
        }
    }
}

// Run-length data is a sequence of byte pairs: a count and a value for a run, or 0 followed by 0
// for end of row, 1 for end of image, 2 for a position jump, and 3 or more for a literal of that
// many pixels. Literals are padded to an even number of bytes.
TEST(BmpReader, RunLengthSchemes) {
    struct Case {
        const char* what;
        Bmp bmp;
        Bytes pixels;
        int code;
    };
    // In the clipped run, 5 1 fills the bottom row of 3 and 0 0 moves up, so the next run starts
    // at the left of the top row and the surplus 2 pixels do not spill over. A position jump fails
    // with code 5 but keeps the pixels decoded before it. A literal of 200 with 2 bytes left keeps
    // those 2 and still succeeds.
    const Case cases[] = {
        // A run of 5 in a 3-pixel row fills that row only.
        {"RLE8 run clipped", make(8, 3, 2, {5, 1, 0, 0, 1, 2, 0, 1}, table_of(4), 1),
         pixels_of({colour(2), kNone, kNone, colour(1), colour(1), colour(1)}), 0},
        {"RLE8 literal with pad", make(8, 4, 1, {0, 3, 1, 2, 3, 0, 1, 3, 0, 1}, table_of(4), 1),
         pixels_of({colour(1), colour(2), colour(3), colour(3)}), 0},
        // A literal of 3 pixels takes 2 bytes and no pad; the run after it is read.
        {"RLE4 literal of 3", make(4, 5, 1, {0, 3, 0x12, 0x30, 2, 0x45, 0, 1}, table_of(16), 2),
         pixels_of({colour(1), colour(2), colour(3), colour(4), colour(5)}), 0},
        // A literal of 5 pixels takes 3 bytes and a pad byte.
        {"RLE4 literal of 5", make(4, 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x66, 0, 1}, table_of(16), 2),
         pixels_of({colour(1), colour(2), colour(3), colour(4), colour(5), colour(6)}), 0},
        {"RLE4 run alternates nibbles", make(4, 3, 1, {3, 0x12, 0, 1}, table_of(16), 2),
         pixels_of({colour(1), colour(2), colour(1)}), 0},
        {"rows beyond the last are not decoded", make(8, 1, 1, {1, 1, 0, 0, 1, 2, 0, 0, 0, 0, 1, 3}, table_of(4), 1),
         pixels_of({colour(1)}), 0},
        {"position jump", make(8, 2, 1, {1, 1, 0, 2, 1, 0}, table_of(4), 1), pixels_of({colour(1), kNone}), 5},
        {"literal past the end", make(8, 4, 1, {0, 200, 1, 2}, table_of(4), 1),
         pixels_of({colour(1), colour(2), kNone, kNone}), 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bmp(dir, c.bmp);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.pixels(), c.pixels);
    }
}

// The header holds pixels per metre: 2835 * 0.0254 = 72.009 dpi. The aspect ratio is y over x, so
// 5670 / 2835 = 2. The dpi comes from x, and a y of 0 leaves the ratio at 1.
TEST(BmpReader, DensityGivesDpiAndAspect) {
    struct Case {
        int32_t x, y;
        double dpi, aspect;
    };
    const Case cases[] = {
        {2835, 2835, 72.009, 1.0},
        {2835, 5670, 72.009, 2.0},
        {0, 2835, 60.0, 1.0},  // no density: the pixmap's own values
        {2835, 0, 72.009, 1.0},
        {-5, -5, 60.0, 1.0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Bmp b = make(24, 1, 1, {1, 2, 3, 0});
        b.x_ppm = c.x;
        b.y_ppm = c.y;
        // The header-only read is enough here, which shows that the densities are set before any
        // pixel is decoded.
        const Read r = read_bmp(dir, b, true);
        EXPECT_EQ(r.code, 0);
        EXPECT_NEAR(r.pixmap->dpi(), c.dpi, 1e-9);
        EXPECT_NEAR(r.pixmap->pixel_aspect_ratio(), c.aspect, 1e-12);
        EXPECT_EQ(r.pixmap->data(), nullptr);  // header only
    }
}

// Code 5 means the kind of file is refused, code 3 that an accepted kind could not be read. Each
// comes with its own message, and the test checks code and message together.
TEST(BmpReader, RefusedAndHostileFiles) {
    struct Case {
        const char* what;
        Bmp bmp;
        int code;
    };
    Bmp os2 = make(24, 1, 1, {1, 2, 3, 0});
    os2.header_size = 12;
    Bmp not_bm = make(24, 1, 1, {1, 2, 3, 0});
    // The low byte is written first, so the file starts with "CM".
    not_bm.type = 0x4D43;
    Bmp many_colours = make(8, 1, 1, {0, 0, 0, 0}, table_of(2));
    // Four bytes an entry make this count overflow 32 bits, while the file holds 8 bytes of table.
    many_colours.colours_used = 0xFFFFFFF0u;
    // The lowest height has no positive counterpart in 32 bits, so it cannot be negated. 100000 x
    // 100000 pixels of 3 bytes are 30000000000 bytes, far beyond both the file and 32-bit
    // arithmetic. Run-length data can be much smaller than its image, so the 60000 x 60000 case,
    // with its valid end-of-image code, covers a size that the length of the block alone does not
    // rule out.
    const Case cases[] = {
        {"16 bits", make(16, 1, 1, {1, 2, 0, 0}), 5},
        {"OS/2 header", os2, 5},
        {"not BM", not_bm, 5},
        {"negative width", make(24, -1, 1, {1, 2, 3, 0}), 5},
        {"lowest height", make(24, 1, INT32_MIN, {1, 2, 3, 0}), 5},
        {"colours used beyond the file", many_colours, 3},
        {"huge size in a small file", make(24, 100000, 100000, {1, 2, 3, 0}), 3},
        {"huge run-length image", make(8, 60000, 60000, {0, 1}, table_of(2), 1), 3},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bmp(dir, c.bmp);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.code == 5 ? "t.bmp: Unsupported type." : "t.bmp: Failed to read."), std::string::npos)
            << r.err;
        if (c.code == 3) {
            EXPECT_EQ(r.pixmap->data(), nullptr);  // nothing was allocated
        }
    }
    // A file that cannot be opened, and one with the right two letters but no complete header,
    // give the same code as an unsupported type.
    EXPECT_EQ(read_file(dir.file("absent.bmp")).code, 5);
    EXPECT_EQ(read_file(dir.write("tiny.bmp", "BM")).code, 5);
}

// No file of either name is written here, and the lookup must find the reader in both letter
// cases. The unique_ptr deletes the reader it returns.
TEST(BmpReader, RegisteredUnderItsExtensions) {
    for (const char* name : {"a.bmp", "a.BMP"}) {
        std::unique_ptr<QORPixmapReader> r(find_pixmap_reader(name));
        ASSERT_TRUE(r) << name;
        EXPECT_STREQ(r->class_name(), "BmpReader");
    }
}

// Checks the reader against files from an independent writer, so that a misunderstanding shared by
// the reader and the builder above would still show.
TEST(BmpCrossCheck, NetpbmFilesRead) {
    // The shell returns 0 when the program is found; otherwise the test is skipped and not failed.
    if (std::system("command -v ppmtobmp >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
    TempFolder dir;
    // Five different colours fit the 16 entries of the 4-bit form, so all three depths must give
    // back exactly the same pixels. The width of 3 also brings in row padding at each depth.
    const std::string ppm =
        dir.write("in.ppm", "P3\n3 2\n255\n255 0 0  0 255 0  0 0 255\n10 20 30  40 50 60  10 20 30\n");
    const Bytes expected = pixels_of({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                      {10, 20, 30, 255}, {40, 50, 60, 255}, {10, 20, 30, 255}});
    for (const char* bpp : {"24", "8", "4"}) {
        SCOPED_TRACE(bpp);
        const std::string bmp = dir.file(std::string("n") + bpp + ".bmp");
        // An assertion and not an expectation: if the conversion fails, the test stops here and
        // does not go on to blame the reader for a bad file.
        ASSERT_EQ(std::system(("ppmtobmp -windows -bpp=" + std::string(bpp) + " '" + ppm + "' > '" + bmp +
                               "' 2>/dev/null").c_str()),
                  0);
        const Read r = read_file(bmp);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixels(), expected);
    }
}

}  // namespace
