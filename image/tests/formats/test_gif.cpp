// GIF files: plain, interlaced and animated images, colour tables, extension
// blocks, the LZW special cases, damaged and hostile streams, and a
// cross-check against netpbm's compressing writer where it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GifReader.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TempFolder.h"
#include "reader_test_support.h"

namespace {

using namespace readertest;

// GIF numbers are two bytes, low byte first: 640 becomes 0x80 0x02. v must lie between 0 and
// 65535.
void put16(Bytes& b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Packs codes least significant bit first into data blocks.
Bytes pack_codes(const std::vector<std::pair<int, int>>& codes) {  // (code, bits)
    // The codes 4, 1, 6, 5 of 3 bits each give the 12 bits 0xB8C, so the bytes 0x8C 0x0B, and as a
    // block 2, 0x8C, 0x0B, 0.
    Bytes raw;
    uint32_t acc = 0;
    int n = 0;
    for (auto [code, bits] : codes) {
        // Fewer than 8 bits are waiting here, so even a 13-bit code fits the 32-bit accumulator.
        acc |= static_cast<uint32_t>(code) << n;
        n += bits;
        while (n >= 8) {
            raw.push_back(static_cast<unsigned char>(acc & 0xFF));
            acc >>= 8;
            n -= 8;
        }
    }
    // The last bits go out as a byte of their own, filled up with zeros at the top.
    if (n > 0) raw.push_back(static_cast<unsigned char>(acc));
    Bytes blocks;
    // Each block starts with its length in one byte, so it holds 255 bytes at most. The 0 after
    // the loop is the empty block that ends the data.
    for (size_t at = 0; at < raw.size(); at += 255) {
        const size_t k = std::min<size_t>(255, raw.size() - at);
        blocks.push_back(static_cast<unsigned char>(k));
        blocks.insert(blocks.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + k));
    }
    blocks.push_back(0);
    return blocks;
}

// Image data that codes every value as a literal, with clear codes often enough
// that the code size never grows.
Bytes literal_data(const Bytes& indices, int m, bool with_end = true) {
    // With m = 2 the values are 0 to 3, clear is 4, end is 5 and the first free code is 6. The
    // indices passed in must be below clear, or they would be taken for one of the special codes.
    const int clear = 1 << m;
    std::vector<std::pair<int, int>> codes;
    int since_clear = 0;
    codes.push_back({clear, m + 1});
    for (unsigned char v : indices) {
        // Each code after the first since a clear adds a table entry. After clear - 2 values the
        // next free code is 2 * clear - 1, one short of the point where codes grow by a bit. For m
        // = 2 that means a new clear after every 2 values.
        if (since_clear == clear - 2) {
            codes.push_back({clear, m + 1});
            since_clear = 0;
        }
        codes.push_back({v, m + 1});
        ++since_clear;
    }
    if (with_end) codes.push_back({clear + 1, m + 1});
    // The minimum code size stands in front of the data blocks; codes start one bit wider than it.
    Bytes out = {static_cast<unsigned char>(m)};
    const Bytes blocks = pack_codes(codes);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// Entry i is (i * 10, i * 10 + 1, i * 10 + 2).
Bytes table_of(int entries) {
    Bytes t;
    for (int i = 0; i < entries; ++i) {
        t.push_back(static_cast<unsigned char>(i * 10));
        t.push_back(static_cast<unsigned char>(i * 10 + 1));
        t.push_back(static_cast<unsigned char>(i * 10 + 2));
    }
    return t;
}

// The pixels expected for these indices in table_of. An offset of 5 turns index 0 into 50, 51, 52,
// for a local table that begins with entry 5. The same call also builds such a table from the
// entry numbers.
Bytes rgb_of(const Bytes& indices, int offset = 0) {
    Bytes out;
    for (unsigned char i : indices) {
        for (int c = 0; c < 3; ++c) out.push_back(static_cast<unsigned char>((i + offset) * 10 + c));
    }
    return out;
}

// The header and screen descriptor, with a global table of 2 to the power table_bits entries. The
// flag byte stores that power less one: table_bits 2 gives 0x81 and four entries, 12 bytes.
Bytes screen(int width, int height, int table_bits) {  // table_bits 0: no global table
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, width);
    put16(b, height);
    b.push_back(table_bits ? static_cast<unsigned char>(0x80 | (table_bits - 1)) : 0);
    b.push_back(0);
    b.push_back(0);
    if (table_bits) {
        const Bytes t = table_of(1 << table_bits);
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// One image descriptor at position 0, 0 with its data. In flags 0x40 means interlaced rows and
// 0x80 a local table, whose size is coded in the low three bits; the caller must pass a table of
// that size, since nothing here checks it.
Bytes image(int width, int height, int flags, const Bytes& data, const Bytes& local_table = {}) {
    Bytes b = {','};
    put16(b, 0);
    put16(b, 0);
    put16(b, width);
    put16(b, height);
    b.push_back(static_cast<unsigned char>(flags));
    b.insert(b.end(), local_table.begin(), local_table.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kTrailer = {';'};
// The flag byte 0x09 sets the transparency bit and a disposal of 2 (2 << 2); the delay is 10, low
// byte first.
const Bytes kControl = {'!', 0xF9, 4, 0x09, 10, 0, 2, 0};  // transparent index 2
const Bytes kComment = {'!', 0xFE, 3, 'h', 'e', 'y', 0};

Read read_file(const std::string& path, bool header_only = false) { return read_with<GifReader>(path, header_only); }

Read read_bytes(const TempFolder& dir, const Bytes& b, bool header_only = false) {
    return read_file(dir.write("t.gif", std::string(b.begin(), b.end())), header_only);
}

TEST(GifReader, DecodesImages) {
    const Bytes six = {0, 1, 2, 3, 2, 1};
    Bytes interlaced_rows;  // a 1 x 10 image whose pixel is its row, stored in pass order
    // The passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd from
    // 1. With each pixel equal to its row number, a correct read gives 0 to 9 in order.
    for (int row : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) interlaced_rows.push_back(static_cast<unsigned char>(row));
    Bytes ten;
    for (int i = 0; i < 10; ++i) ten.push_back(static_cast<unsigned char>(i));
    // clear, 1, then the next free code (the previous string and its first value), end.
    const Bytes kwkwk = cat({{2}, pack_codes({{4, 3}, {1, 3}, {6, 3}, {5, 3}})});
    // Table entries: 1, 2 (adds 6 = "1 2"), 6 (adds 7 = "2 1"; the next free code
    // is now 8, so codes grow to 4 bits), 6, end.
    const Bytes entries = cat({{2}, pack_codes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {6, 4}, {5, 4}})});
    struct Case {
        const char* what;
        Bytes file;
        int width, height;
        Bytes pixels;
    };
    // The kwkwk data uses code 6 before its entry is complete: it stands for 1 1, which with the
    // first 1 makes three pixels. The other stream decodes as 1, 2, then 1 2 twice. Pixels the
    // data does not reach stay 0, which is black.
    const Case cases[] = {
        {"plain", cat({screen(3, 2, 2), image(3, 2, 0, literal_data(six, 2)), kTrailer}), 3, 2, rgb_of(six)},
        {"transparent index is plain colour",
         cat({screen(3, 2, 2), kControl, kComment, image(3, 2, 0, literal_data(six, 2)), kTrailer}), 3, 2, rgb_of(six)},
        {"interlaced rows", cat({screen(1, 10, 4), image(1, 10, 0x40, literal_data(interlaced_rows, 4)), kTrailer}), 1,
         10, rgb_of(ten)},
        {"first of an animation, screen size ignored",
         cat({screen(1, 1, 2), image(3, 2, 0, literal_data(six, 2)), image(1, 1, 0, literal_data({3}, 2)), kTrailer}),
         3, 2, rgb_of(six)},
        {"local table", cat({screen(3, 2, 2), image(3, 2, 0x81, literal_data(six, 2), rgb_of({5, 6, 7, 8})), kTrailer}),
         3, 2, rgb_of(six, 5)},
        {"no colour table is black", cat({screen(2, 1, 0), image(2, 1, 0, literal_data({1, 3}, 2)), kTrailer}), 2, 1,
         Bytes(6, 0)},
        {"end code before the last pixel", cat({screen(2, 2, 2), image(2, 2, 0, literal_data({1, 2}, 2)), kTrailer}), 2,
         2, cat({rgb_of({1, 2}), Bytes(6, 0)})},
        {"pixels past the last row ignored",
         cat({screen(2, 1, 2), image(2, 1, 0, literal_data({1, 2, 3, 3, 3}, 2)), kTrailer}), 2, 1, rgb_of({1, 2})},
        {"next free code", cat({screen(3, 1, 2), image(3, 1, 0, kwkwk), kTrailer}), 3, 1, rgb_of({1, 1, 1})},
        {"table entries", cat({screen(6, 1, 2), image(6, 1, 0, entries), kTrailer}), 6, 1,
         rgb_of({1, 2, 1, 2, 1, 2})},
        {"no trailer after the image", cat({screen(2, 1, 2), image(2, 1, 0, literal_data({3, 0}, 2))}), 2, 1,
         rgb_of({3, 0})},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bytes(dir, c.file);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.pixmap->width(), c.width);
        EXPECT_EQ(r.pixmap->height(), c.height);
        EXPECT_EQ(r.pixmap->samples_per_pixel(), 3u);
        EXPECT_EQ(r.pixels(), c.pixels);
    }
}

TEST(GifReader, DamagedAndHostileFilesFail) {
    const Bytes good = literal_data({1, 2}, 2);
    Bytes cut = good;
    // Drops the empty end block and the last data byte, while the length byte still promises two
    // bytes.
    cut.resize(cut.size() - 2);  // the data ends before the end code
    struct Case {
        const char* what;
        Bytes file;
    };
    // With m = 2 the next free code after one value is 6, so 7 cannot be resolved, and right after
    // a clear no code but a value has a meaning. A minimum size of 12 would need 13-bit codes,
    // past the 12 bits GIF allows. The colour table flag 0x87 announces 256 entries where 3 bytes
    // follow.
    const Case cases[] = {
        {"only a trailer", cat({screen(2, 1, 2), kTrailer})},
        {"empty", {}},
        {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}},
        {"unknown version", cat({{'G', 'I', 'F', '8', '8', 'a'}, Bytes(7, 0), image(2, 1, 0, good)})},
        {"short colour table", Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3}},
        {"data ends before the end code", cat({screen(2, 1, 2), image(2, 1, 0, cut)})},
        {"data blocks end before the end code", cat({screen(2, 1, 2), image(2, 1, 0, literal_data({1, 2}, 2, false)), kTrailer})},
        {"code beyond the next free one", cat({screen(3, 1, 2), image(3, 1, 0, cat({{2}, pack_codes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})})), kTrailer})},
        {"first code not a value", cat({screen(3, 1, 2), image(3, 1, 0, cat({{2}, pack_codes({{4, 3}, {6, 3}, {5, 3}})})), kTrailer})},
        {"minimum code size 0", cat({screen(2, 1, 2), image(2, 1, 0, cat({{0}, pack_codes({{1, 1}})})), kTrailer})},
        {"minimum code size 12", cat({screen(2, 1, 2), image(2, 1, 0, cat({{12}, pack_codes({{4096, 13}})})), kTrailer})},
        {"extension cut short", cat({screen(2, 1, 2), {'!', 0xFE, 10, 'a'}})},
        {"descriptor cut short", cat({screen(2, 1, 2), {',', 0, 0}})},
        {"huge image in a small file", cat({screen(1, 1, 2), image(0xFFFF, 0xFFFF, 0, good), kTrailer})},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bytes(dir, c.file);
        EXPECT_EQ(r.code, 3);
        // read_with starts from a 1 x 1 pixmap and no image in these cases is 1 wide, so a width
        // of 1 shows that the failure left it untouched.
        EXPECT_EQ(r.pixmap->width(), 1);  // the pixmap was not described
    }
    // A file that cannot be opened has its own code, apart from the 3 of a damaged one.
    EXPECT_EQ(read_file(dir.file("absent.gif")).code, 4);
}

TEST(GifReader, HeaderOnlyGivesTheFirstImageSize) {
    TempFolder dir;
    // The image data is garbage: a header read does not look at it.
    const Read r = read_bytes(dir, cat({screen(5, 5, 2), kControl, image(640, 480, 0, {2, 9, 9, 9})}), true);
    EXPECT_EQ(r.code, 0);
    // The size comes from the image descriptor and not from the 5 x 5 screen.
    EXPECT_EQ(r.pixmap->width(), 640);
    EXPECT_EQ(r.pixmap->height(), 480);
    EXPECT_EQ(r.pixmap->samples_per_pixel(), 3u);
    EXPECT_EQ(r.pixmap->bits_per_sample(), 8);
    EXPECT_EQ(r.pixmap->data(), nullptr);
}

// The same state object is passed to both decodes, so anything the second one fails to reset would
// still be visible from the first. The values of the first decode are checked beforehand, so that
// there is something to reset.
TEST(GifReader, StateOfOneDecodeDoesNotReachTheNext) {
    TempFolder dir;
    const Bytes file = cat({screen(2, 1, 2), kControl, image(2, 1, 0, literal_data({1, 2}, 2)), kTrailer});
    const std::string path = dir.write("s.gif", std::string(file.begin(), file.end()));
    GifDecodeState state;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The second argument picks the image by its number, counted from 1. The transparent index,
    // delay and disposal come from the control block in front of that image.
    EXPECT_TRUE(gif_decode(f, 1, false, state));
    std::fclose(f);
    EXPECT_EQ(state.transparent_index, 2);
    EXPECT_EQ(state.delay, 10);
    EXPECT_EQ(state.disposal, 2);
    EXPECT_EQ(state.image, rgb_of({1, 2}));
    // Asking for an image the file does not have fails and leaves nothing behind.
    f = std::fopen(path.c_str(), "rb");
    EXPECT_FALSE(gif_decode(f, 2, false, state));
    std::fclose(f);
    EXPECT_FALSE(state.ok);
    EXPECT_TRUE(state.image.empty());
}

TEST(GifReader, RegisteredUnderItsExtensions) {
    for (const char* name : {"a.gif", "a.GIF"}) {
        std::unique_ptr<QORPixmapReader> r(find_pixmap_reader(name));
        ASSERT_TRUE(r) << name;
        EXPECT_STREQ(r->class_name(), "GifReader");
    }
}

// The hand-made files above clear the table early and stay small; a real compressor brings in
// growing code sizes and long table strings.
TEST(GifCrossCheck, NetpbmCompressedFilesRead) {
    if (std::system("command -v pamtogif >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
    TempFolder dir;
    // 61 x 37 with 200 colours in long and short runs, so that the LZW table fills.
    const int w = 61, h = 37;
    std::string ppm = "P6\n61 37\n255\n";
    Bytes expected;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // v stays between 0 and 199 and fixes the whole pixel, so there are at most 200
            // colours. They fit a GIF table of 256, so the conversion loses nothing and the pixels
            // can be compared exactly. For x = 4, y = 2, v is 7 + 26 + 3 = 36 and the pixel 36,
            // 219, 108.
            const int v = ((x / 3) * 7 + y * 13 + (x * y) % 5) % 200;
            const unsigned char p[3] = {static_cast<unsigned char>(v), static_cast<unsigned char>(255 - v),
                                        static_cast<unsigned char>((v * 3) & 255)};
            ppm.append(reinterpret_cast<const char*>(p), 3);
            expected.insert(expected.end(), p, p + 3);
        }
    }
    const std::string in = dir.write("in.ppm", ppm);
    // Both row orders must give the same pixels, as interlacing changes how rows are stored and
    // not the image.
    for (const char* option : {"", "-interlace"}) {
        SCOPED_TRACE(option);
        const std::string gif = dir.file(std::string("n") + option + ".gif");
        ASSERT_EQ(std::system(("pamtogif " + std::string(option) + " '" + in + "' > '" + gif + "' 2>/dev/null").c_str()), 0);
        const Read r = read_file(gif);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.pixels(), expected);
    }
}

}  // namespace
