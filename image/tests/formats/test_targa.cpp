// Targa files: header forms, row order, pixel depths, run-length packets across
// rows, the extension area, refused and damaged files, and the writer's
// layout, with a cross-check against netpbm where it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TargaReader.h"
#include "TargaWriter.h"
#include "../../../qorlib/tests/support/StreamRoundTrip.h"
#include "../../../qorlib/tests/support/TempFolder.h"
#include "reader_test_support.h"

namespace {

using namespace readertest;

// Appends the low byte first, as Targa stores its 16-bit fields: 0x1234 becomes 34 12. Bits above
// the sixteenth are dropped.
void put16(Bytes& b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Builds the 18-byte Targa header. In the descriptor the low four bits count alpha bits, 0x10
// means right-to-left and 0x20 (32) means top row first. The defaults describe a file with no id
// field and no colour map; when those are given, the caller must add their bytes itself.
Bytes header(int type, int width, int height, int depth, int descriptor, int id_length = 0, int map_type = 0,
             int map_length = 0, int map_bits = 0) {
    Bytes b = {static_cast<unsigned char>(id_length), static_cast<unsigned char>(map_type),
               static_cast<unsigned char>(type)};
    // Index of the first colour map entry.
    put16(b, 0);
    put16(b, map_length);
    b.push_back(static_cast<unsigned char>(map_bits));
    // The image's x and y origin, both 0.
    put16(b, 0);
    put16(b, 0);
    put16(b, width);
    put16(b, height);
    b.push_back(static_cast<unsigned char>(depth));
    b.push_back(static_cast<unsigned char>(descriptor));
    return b;
}

// Takes the first part by value, so the caller's bytes stay unchanged and one base file can serve
// several variants.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A version 2 extension area with the aspect ratio and attributes type, and the footer.
Bytes with_extension(Bytes file, int numerator, int denominator, int attributes) {
    // The area starts where the file ended so far; the footer must record this offset.
    const size_t at = file.size();
    Bytes area(495, 0);
    // The area begins with its own size, low byte first: 495 is 0x01EF, stored as EF 01.
    area[0] = 495 & 0xFF;
    area[1] = 495 >> 8;
    // Only the low bytes of the two 16-bit ratio fields are set, so numerator and denominator must
    // stay below 256.
    area[474] = static_cast<unsigned char>(numerator);
    area[476] = static_cast<unsigned char>(denominator);
    // The attributes type is the last byte of the area and says how the alpha channel is to be
    // understood.
    area[494] = static_cast<unsigned char>(attributes);
    file = cat(file, area);
    // The 32-bit offset goes out as two halves, low half first.
    put16(file, static_cast<int>(at & 0xFFFF));
    put16(file, static_cast<int>(at >> 16));
    // The second 32-bit offset is the developer directory's; zero means there is none.
    put16(file, 0);
    put16(file, 0);
    // These 17 characters and the closing zero make 18 bytes, and with the two offsets the footer
    // is 26 bytes long.
    const std::string sig = "TRUEVISION-XFILE.";
    file.insert(file.end(), sig.begin(), sig.end());
    file.push_back(0);
    return file;
}

Read read_file(const std::string& path, bool header_only = false) { return read_with<TargaReader>(path, header_only); }

// Each call reuses the name t.tga, so the disk holds just the latest bytes.
Read read_bytes(const TempFolder& dir, const Bytes& b, bool header_only = false) {
    const std::string path = dir.write("t.tga", std::string(b.begin(), b.end()));
    return read_file(path, header_only);
}

TEST(TargaReader, DecodesDepthsRowOrderAndPackets) {
    // The file's pixels are stored blue first and the pixmap's red first, so expected triples are
    // reversed: 1, 2, 3 in the file reads as 3, 2, 1.
    struct Case {
        const char* what;
        Bytes file;
        int width, height;
        uint32_t samples;
        Bytes pixels;  // the pixmap's rows, top first
    };
    // Bottom-up rows swap places: the first stored row, 1 to 6, ends up last. A 16-bit pixel has
    // five bits per colour, shifted up by three, so 31 gives 248; 0x7C1F has red and blue full and
    // yields 248, 0, 248. In a packet byte the top bit marks a run and the low seven bits hold the
    // count less one: 0x81 is a run of two, 0x89 a run of ten, 4 announces five literal pixels.
    // The id field and map row skips 3 + 2 * 3 = 9 bytes before its pixel.
    const Case cases[] = {
        {"24-bit bottom-up", cat(header(2, 2, 2, 24, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 2, 2, 3,
         {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"24-bit top-down", cat(header(2, 2, 2, 24, 32), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 2, 2, 3,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"16-bit top bit ignored", cat(header(2, 3, 1, 16, 0), {0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x7C}), 3, 1, 3,
         {248, 248, 248, 0, 0, 0, 248, 0, 248}},
        {"8-bit grey", cat(header(2, 3, 1, 8, 32), {10, 20, 30}), 3, 1, 1, {10, 20, 30}},
        {"32-bit as stored", cat(header(2, 1, 1, 32, 8), {10, 20, 30, 40}), 1, 1, 4, {30, 20, 10, 40}},
        // No alpha bits in the descriptor: the fourth byte is padding.
        {"32-bit without alpha bits is opaque", cat(header(2, 1, 1, 32, 0), {10, 20, 30, 40}), 1, 1, 4,
         {30, 20, 10, 255}},
        {"32-bit run without alpha bits is opaque", cat(header(10, 2, 1, 32, 32), {0x81, 10, 20, 30, 0}), 2, 1, 4,
         {30, 20, 10, 255, 30, 20, 10, 255}},
        {"id field and colour map skipped",
         cat(header(2, 1, 1, 24, 0, 3, 1, 2, 24), {'i', 'd', '!', 0, 0, 0, 0, 0, 0, 7, 8, 9}), 1, 1, 3, {9, 8, 7}},
        // Width 8: five literal pixels, then a run of ten that fills the last three
        // of the first stored row and the first seven of the next, then one literal.
        {"run across rows",
         cat(header(10, 8, 2, 8, 32), {4, 1, 2, 3, 4, 5, 0x89, 77, 0, 99}), 8, 2, 1,
         {1, 2, 3, 4, 5, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 99}},
        {"24-bit run-length", cat(header(10, 3, 1, 24, 0), {0x81, 1, 2, 3, 0, 4, 5, 6}), 3, 1, 3,
         {3, 2, 1, 3, 2, 1, 6, 5, 4}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r = read_bytes(dir, c.file);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.pixmap->width(), c.width);
        EXPECT_EQ(r.pixmap->height(), c.height);
        EXPECT_EQ(r.pixmap->samples_per_pixel(), c.samples);
        EXPECT_EQ(r.pixmap->bits_per_sample(), 8);
        EXPECT_EQ(r.pixels(), c.pixels);
    }
}

TEST(TargaReader, RefusedAndDamagedFiles) {
    // The code tells the two refusals apart: 5 goes with "Unsupported type", 3 with "Failed to
    // read".
    struct Case {
        const char* what;
        Bytes file;
        int code;
    };
    // Types 1 and 3, depth 12 and a header of five bytes answer 5. Grey is accepted as type 2 with
    // depth 8, not as type 3. Type 0, right-to-left rows and data that ends early answer 3: 0x83
    // announces a run of four with no pixel behind it, and 3 announces four literals where one is
    // present. The last row claims a map of 65535 * 4 = 262140 bytes in a file that has three.
    const Case cases[] = {
        {"no image data", header(0, 2, 2, 24, 0), 3},
        {"grey image type 3", cat(header(3, 1, 1, 8, 0), {5}), 5},
        {"colour-mapped type 1", cat(header(1, 1, 1, 8, 0), {5}), 5},
        {"depth 12", cat(header(2, 1, 1, 12, 0), {5, 5}), 5},
        {"right-to-left rows", cat(header(2, 1, 1, 24, 0x10), {1, 2, 3}), 3},
        {"short header", Bytes{0, 0, 2, 0, 0}, 5},
        {"short raw block", cat(header(2, 4, 4, 24, 0), {1, 2, 3}), 3},
        {"packet past the end", cat(header(10, 4, 1, 24, 0), {0x83}), 3},
        {"literal past the end", cat(header(10, 4, 1, 24, 0), {3, 1, 2, 3}), 3},
        {"huge size in a small file", cat(header(2, 0xFFFF, 0xFFFF, 32, 0), {1, 2, 3, 4}), 3},
        {"huge colour map", cat(header(2, 1, 1, 24, 0, 0, 1, 0xFFFF, 32), {1, 2, 3}), 3},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bytes(dir, c.file);
        EXPECT_EQ(r.code, c.code);
        // Picks the expected wording from the code; the captured text is shown when it doesn't
        // match.
        EXPECT_NE(r.err.find(c.code == 3 ? ": Failed to read." : ": Unsupported type."), std::string::npos) << r.err;
    }
    // A huge image in a small file is refused before its pixels are allocated.
    const Read huge = read_bytes(dir, cat(header(10, 0xFFFF, 0xFFFF, 32, 0), {0xFF, 1, 2, 3, 4}));
    // The header claims 65535 * 65535 pixels of four bytes, about 17 GB, while the one packet
    // present covers 128 pixels.
    EXPECT_EQ(huge.code, 3);
    EXPECT_EQ(huge.pixmap->data(), nullptr);

    const Read missing = read_file(dir.file("absent.tga"));
    // The same answer as for a header that is too short.
    EXPECT_EQ(missing.code, 5);
}

TEST(TargaReader, ShortFileKeepsRowsDecodedBefore) {
    TempFolder dir;
    // Bottom-up 1 x 3: only the first stored row (the pixmap's last) is there.
    Read r = read_bytes(dir, cat(header(2, 1, 3, 24, 0), {1, 2, 3}));
    // The load counts as failed, yet the pixmap keeps its pixels. Rows that were never reached
    // read as zero.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.pixels(), (Bytes{0, 0, 0, 0, 0, 0, 3, 2, 1}));
}

TEST(TargaReader, ExtensionAreaAspectAndAlpha) {
    TempFolder dir;
    // Stored as blue 100, green 50, red 200, alpha 128, with eight alpha bits declared in the
    // descriptor.
    const Bytes rgba = cat(header(2, 1, 1, 32, 8), {100, 50, 200, 128});
    // Attributes type 4 declares the colour premultiplied already, so reading must not scale it
    // again.
    Read r = read_bytes(dir, with_extension(rgba, 10, 11, 4));
    EXPECT_EQ(r.code, 0);
    EXPECT_NEAR(r.pixmap->pixel_aspect_ratio(), 10.0 / 11.0, 1e-12);
    EXPECT_EQ(r.pixels(), (Bytes{200, 50, 100, 128}));  // premultiplied already

    // A zero denominator gives no ratio: the aspect falls back to 1 instead of being divided by
    // zero.
    r = read_bytes(dir, with_extension(rgba, 10, 0, 4));
    EXPECT_DOUBLE_EQ(r.pixmap->pixel_aspect_ratio(), 1.0);

    // Attributes type 3: straight alpha, premultiplied on reading.
    r = read_bytes(dir, with_extension(rgba, 1, 1, 3));
    // Scaled by 128 / 255: red 200 gives 100, green 50 gives 25 and blue 100 gives 50.
    EXPECT_EQ(r.pixels(), (Bytes{100, 25, 50, 128}));

    // A footer whose extension offset points past the end is ignored.
    Bytes bad = with_extension(rgba, 10, 11, 3);
    // The footer is the last 26 bytes and opens with the area's offset, low byte first, so index 3
    // is its highest byte. Setting that to 0x7F moves the offset past two thousand million.
    bad[bad.size() - 26 + 3] = 0x7F;
    r = read_bytes(dir, bad);
    EXPECT_EQ(r.code, 0);
    // The 10 / 11 in the area isn't used, and the image still loads without error.
    EXPECT_DOUBLE_EQ(r.pixmap->pixel_aspect_ratio(), 1.0);
}

TEST(TargaReader, HeaderOnlyDescribesWithoutPixels) {
    TempFolder dir;
    // The single packet covers 128 of the 307200 pixels, which would fail a full read. With just
    // the header wanted, the pixel data isn't judged.
    const Read r = read_bytes(dir, cat(header(10, 640, 480, 32, 8), {0xFF, 1, 2, 3, 4}), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.pixmap->width(), 640);
    EXPECT_EQ(r.pixmap->height(), 480);
    EXPECT_EQ(r.pixmap->samples_per_pixel(), 4u);
    EXPECT_EQ(r.pixmap->data(), nullptr);
}

TEST(TargaReader, ErrorOfOneReadDoesNotStickToTheNext) {
    TempFolder dir;
    const std::string path = dir.file("again.tga");
    // The file doesn't exist yet, so the first load fails; the same reader object then tries again
    // once it has been written.
    TargaReader reader(path.c_str());
    QORPixmap p(1, 1, QORPixmap::GREY8);
    // Swallows the expected error message so that it doesn't clutter the test's output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.load(&p, false, 0, false, false));
    testing::internal::GetCapturedStderr();
    const Bytes good = cat(header(2, 1, 1, 8, 0), {42});
    dir.write("again.tga", std::string(good.begin(), good.end()));
    EXPECT_TRUE(reader.load(&p, false, 0, false, false));
    EXPECT_EQ(reader.error_code(), 0);
}

TEST(TargaWriter, LayoutByPixmapType) {
    // A pixmap type with the header fields and pixel bytes the writer must produce for it.
    struct Case {
        uint32_t type;
        Bytes pixels;  // 2 x 2, top row first
        int depth, descriptor;
        Bytes stored;  // bottom row first
    };
    // Alpha keeps its place while the colours around it are reversed: the bottom-left pixel 9, 10,
    // 11, 12 is stored as 11, 10, 9, 12. Only RGBA8 declares eight alpha bits in the descriptor.
    // Grey has one sample, so just its rows swap.
    const Case cases[] = {
        {QORPixmap::RGBA8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 32, 8,
         {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
        {QORPixmap::RGB8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 24, 0, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {QORPixmap::GREY8, {1, 2, 3, 4}, 8, 0, {3, 4, 1, 2}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QORPixmap p(2, 2, c.type);
        std::copy(c.pixels.begin(), c.pixels.end(), p.data());
        TargaWriter writer;
        // The name asks for .png, but the writer replaces the extension and the result is pic.tga.
        ASSERT_TRUE(writer.write_pixmap(dir.file("pic.png").c_str(), &p));
        const std::string s = TempFolder::contents(dir.file("pic.tga"));
        const Bytes file(s.begin(), s.end());
        // Header and raw pixels are the whole file; no footer follows.
        ASSERT_EQ(file.size(), 18 + c.stored.size());
        // Image type 2 is expected for grey as well, which matches what the reader accepts.
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), header(2, 2, 2, c.depth, c.descriptor));
        EXPECT_EQ(Bytes(file.begin() + 18, file.end()), c.stored);

        // The reader gives back what was written.
        const Read back = read_file(dir.file("pic.tga"));
        EXPECT_EQ(back.code, 0);
        EXPECT_EQ(back.pixmap->type(), c.type);
        EXPECT_EQ(back.pixels(), c.pixels);
    }
    // No extension: ".tga" is added.
    QORPixmap grey(1, 1, QORPixmap::GREY8);
    TargaWriter writer;
    EXPECT_TRUE(writer.write_pixmap(dir.file("plain").c_str(), &grey));
    // 18 header bytes and one grey pixel.
    EXPECT_EQ(TempFolder::contents(dir.file("plain.tga")).size(), 19u);
}

TEST(TargaWriter, UnsupportedPixmapLeavesFilesAloneAndDoesNotStick) {
    TempFolder dir;
    // Known old contents reveal whether a refused write touched the target.
    const std::string target = dir.write("old.tga", "previous");
    TargaWriter writer;
    // 16-bit samples, grey with alpha and 4-bit samples have no Targa layout in this writer. One
    // writer serves all three, so each refusal follows an earlier one.
    for (uint32_t type : {QORPixmap::RGBA16, QORPixmap::GREY_ALPHA8, QORPixmap::RGB4}) {
        SCOPED_TRACE(type);
        QORPixmap p(2, 2, type);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.write_pixmap(target.c_str(), &p));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(writer.error_code(), 6);
        EXPECT_NE(err.find("old.tga: Failed to write."), std::string::npos) << err;
        EXPECT_EQ(TempFolder::contents(target), "previous");
    }
    testing::internal::CaptureStderr();
    // A null pixmap is refused before a file is created.
    EXPECT_FALSE(writer.write_pixmap(dir.file("never.tga").c_str(), nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.tga")));

    // The same writer writes the next file in full.
    QORPixmap rgb(1, 1, QORPixmap::RGB8);
    EXPECT_TRUE(writer.write_pixmap(target.c_str(), &rgb));
    // 18 header bytes and one pixel of three bytes; the eight bytes of "previous" are gone.
    EXPECT_EQ(TempFolder::contents(target).size(), 21u);
    EXPECT_EQ(dir.entry_count(), 1);  // no stray temporary files

    // A folder that does not exist: the system error's classification.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.write_pixmap(dir.file("no/such/x.tga").c_str(), &rgb));
    testing::internal::GetCapturedStderr();
    // Differs from the 6 given for an unsupported pixmap, so a caller can tell a path problem from
    // a format problem.
    EXPECT_EQ(writer.error_code(), 4);
}

TEST(TargaFormat, RegisteredReaderAndWriter) {
    // The reader is chosen by extension, whatever folder precedes it. The caller owns the object
    // returned.
    std::unique_ptr<QORPixmapReader> r(find_pixmap_reader("x/pic.TGA"));
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->class_name(), "TargaReader");
    // Upper case is recognised but mixed case isn't, and an unknown extension yields null.
    EXPECT_EQ(std::unique_ptr<QORPixmapReader>(find_pixmap_reader("pic.Tga")), nullptr);
    QORPixmapWriterDescriptor* d = find_pixmap_writer_descriptor("TargaWriter");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->format_count(), 1);
    EXPECT_EQ(d->format(0)->name(), "TGA");
    // The argument is the index of the format, and the new writer belongs to the caller.
    std::unique_ptr<QORPixmapWriter> w(d->make_writer(0));
    ASSERT_TRUE(w);
    EXPECT_STREQ(w->class_name(), "TargaWriter");
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<TargaWriter>(binary, w.get());
        EXPECT_EQ(back.error, 0);
        EXPECT_TRUE(back.object);
    }
}

// The shell's "command -v" exits with 0 when the tool is found on the path; its output is
// discarded so that only the status counts.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(TargaCrossCheck, NetpbmFilesReadAndOursConvert) {
    // GTEST_SKIP returns from the test, so nothing below runs without the tools.
    if (!have("pamtotga") || !have("tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    TempFolder dir;
    // A 3 x 2 colour image in plain PPM.
    const std::string ppm = dir.write("in.ppm", "P3\n3 2\n255\n255 0 0  0 255 0  0 0 255\n10 20 30  40 50 60  70 80 90\n");
    // The same numbers as in the PPM text, top row first and red first, which is also the pixmap's
    // order.
    const Bytes expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Run-length coding is pamtotga's default.
    for (const char* option : {"-norle", ""}) {
        SCOPED_TRACE(option);
        // The option becomes part of the name, giving n-norle.tga and n.tga, so the two runs don't
        // share a file.
        const std::string tga = dir.file(std::string("n") + option + ".tga");
        ASSERT_EQ(std::system(("pamtotga -rgb " + std::string(option) + " '" + ppm + "' > '" + tga + "' 2>/dev/null").c_str()), 0);
        const std::string stored = TempFolder::contents(tga);
        ASSERT_GT(stored.size(), 2u);
        // The third header byte is the image type: 2 for raw pixels and 10 for run-length coding.
        // It confirms that the two passes really exercise both decoding paths.
        EXPECT_EQ(stored[2], *option ? 2 : 10);
        const Read r = read_file(tga);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.pixels(), expected);
    }
    // The opposite direction: our writer's file is converted by netpbm and compared as numbers.
    QORPixmap p(3, 2, QORPixmap::RGB8);
    std::copy(expected.begin(), expected.end(), p.data());
    TargaWriter writer;
    ASSERT_TRUE(writer.write_pixmap(dir.file("ours.tga").c_str(), &p));
    const std::string out = dir.file("ours.ppm");
    ASSERT_EQ(std::system(("tgatoppm '" + dir.file("ours.tga") + "' | pnmtoplainpnm > '" + out + "' 2>/dev/null").c_str()), 0);
    std::string text = TempFolder::contents(out);
    std::vector<int> numbers;
    // Collects each run of digits as one number and skips everything else, so line breaks and
    // spacing in the output don't matter. The 3 in "P3" is collected too.
    for (size_t i = 0; i < text.size();) {
        if (isdigit(static_cast<unsigned char>(text[i]))) {
            size_t j = i;
            while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) ++j;
            numbers.push_back(std::stoi(text.substr(i, j - i)));
            i = j;
        } else {
            ++i;
        }
    }
    // The four extra numbers are the 3 of "P3", width 3, height 2 and maximum 255; 18 samples
    // follow.
    ASSERT_EQ(numbers.size(), 4u + expected.size());
    EXPECT_EQ(std::vector<int>(numbers.begin() + 4, numbers.end()), std::vector<int>(expected.begin(), expected.end()));
}

}  // namespace
