// JPEG files: grey, colour and CMYK files, the JFIF density, truncated and
// foreign files, oversized frames, endless progressive scans, and a bit-exact
// cross-check with djpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "JPegReader.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "../../../qorlib/tests/support/TempFolder.h"
#include "reader_test_support.h"

namespace {

using namespace readertest;

// The defaults are 72 dots per inch in both directions. In JFIF, unit 1 counts dots per inch and
// unit 2 dots per centimetre, while unit 0 makes x and y a bare ratio without a size.
struct Density {
    int unit = 1;
    int x = 72;
    int y = 72;
};

// Writes a JPEG of the given samples (rows top first) at quality 100.
void write_jpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE space,
                const Bytes& pixels, Density density = {}, bool progressive = false) {
    // jpeg_std_error installs libjpeg's default handlers, whose fatal error exit prints a message
    // and ends the process, so a bad parameter here stops the whole test program instead of
    // failing one test.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this helper only, which is why it must be void. The calling
    // test records the failure and goes on.
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    // The input colour space must be set before this call, because the file's colour space is
    // derived from it. Quality, density and progression must come after, because the call resets
    // them to its own defaults.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    c.density_unit = static_cast<UINT8>(density.unit);
    c.X_density = static_cast<UINT16>(density.x);
    c.Y_density = static_cast<UINT16>(density.y);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg advances next_scanline itself as rows are written. Rows are packed without
        // padding, so row 2 of a 16 pixel wide RGB image starts at byte 2 * 16 * 3 = 96. The cast
        // is needed because JSAMPROW is not const.
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) +
                       static_cast<size_t>(c.next_scanline) * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes out the buffered data and the end marker, so it has to come before the file
    // is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Repeatable samples with strong local changes: index 1 gives 37, and index 8 gives 296 ^ 1 = 297,
// which is cut to 41 in a byte.
Bytes pattern(int width, int height, int components) {
    Bytes b(static_cast<size_t>(width) * height * components);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>((i * 37) ^ (i >> 3));
    return b;
}

Read read_file(const std::string& path, bool header_only = false) { return read_with<JPegReader>(path, header_only); }

TEST(JPegReader, SamplesFollowTheFileColourSpace) {
    TempFolder dir;
    write_jpeg(dir.file("grey.jpg"), 16, 8, 1, JCS_GRAYSCALE, pattern(16, 8, 1));
    write_jpeg(dir.file("rgb.jpg"), 16, 8, 3, JCS_RGB, pattern(16, 8, 3));
    // CMYK with an APP14 marker, stored inverted: pure red, green, blue and a mid grey.
    Bytes cmyk;
    // Inverted storage means 255 is no ink and 0 is full ink. The first quad has full magenta and
    // yellow and so shows red; the last has only black at 128, which leaves a grey of 128.
    const unsigned char quads[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) cmyk.insert(cmyk.end(), quads[x / 16], quads[x / 16] + 4);
    // Each colour fills a 16 x 16 square, so the 8 x 8 transform blocks hold a single colour and
    // compression hardly changes it.
    write_jpeg(dir.file("cmyk.jpg"), 64, 16, 4, JCS_CMYK, cmyk);

    // Four-component input is expected to come out with three samples, so the reader has to turn
    // CMYK into RGB.
    const struct {
        const char* file;
        uint32_t samples;
    } cases[] = {{"grey.jpg", 1}, {"rgb.jpg", 3}, {"cmyk.jpg", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Read r = read_file(dir.file(c.file));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->samples_per_pixel(), c.samples);
        EXPECT_EQ(r.pixmap->bits_per_sample(), 8);
        EXPECT_NE(r.pixmap->data(), nullptr);
    }
    const Read r = read_file(dir.file("cmyk.jpg"));
    const int expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
    for (int block = 0; block < 4; ++block) {
        // Takes the middle of each square, at x = 8, 24, 40 and 56, well away from the
        // neighbouring colours. The tolerance of 3 allows for rounding in the codec.
        const unsigned char* p = r.pixmap->pixel_address(block * 16 + 8, 8);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], expected[block][c], 3) << block << " " << c;
    }
}

TEST(JPegReader, JfifDensityGivesDpiAndAspect) {
    struct Case {
        Density density;
        double dpi, aspect;
    };
    // The dpi follows the x density and the aspect is y / x: 100 by 200 gives 100 dpi and 200 /
    // 100 = 2. Per centimetre, 28 becomes 28 * 2.54 = 71.12 dpi. With unit 0 the dpi stays at 60,
    // yet 10 by 15 still sets the aspect to 1.5.
    const Case cases[] = {
        {{1, 72, 72}, 72.0, 1.0},
        {{0, 1, 1}, 60.0, 1.0},  // the pixmap's own values stay
        {{2, 28, 28}, 71.12, 1.0},
        {{1, 100, 200}, 100.0, 2.0},
        {{0, 10, 15}, 60.0, 1.5},
        {{1, 300, 0}, 300.0, 1.0},  // no zero aspect ratio
    };
    TempFolder dir;
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: unit 1 with 100 by 200 shows as
        // 110200.
        SCOPED_TRACE(c.density.unit * 100000 + c.density.x * 100 + c.density.y);
        write_jpeg(dir.file("d.jpg"), 8, 4, 1, JCS_GRAYSCALE, pattern(8, 4, 1), c.density);
        const Read r = read_file(dir.file("d.jpg"));
        EXPECT_EQ(r.code, 0);
        EXPECT_NEAR(r.pixmap->dpi(), c.dpi, 1e-9);
        EXPECT_NEAR(r.pixmap->pixel_aspect_ratio(), c.aspect, 1e-9);
        // The origin is centred.
        QORPixmap same(8, 4, QORPixmap::GREY8);
        // The expected origin is worked out by QORPixmap itself from the same size, dpi and
        // aspect, so this test holds no origin formula of its own.
        same.set_dpi_and_aspect(c.dpi, c.aspect);
        same.centre_origin();
        EXPECT_NEAR(r.pixmap->origin().x, same.origin().x, 1e-9);
        EXPECT_NEAR(r.pixmap->origin().y, same.origin().y, 1e-9);
    }
}

TEST(JPegReader, DamagedForeignMissingAndOversizedFiles) {
    TempFolder dir;
    write_jpeg(dir.file("full.jpg"), 64, 64, 3, JCS_RGB, pattern(64, 64, 3));
    const std::string full = TempFolder::contents(dir.file("full.jpg"));

    // Cut short: read to the end with libjpeg's filling, a warning and no error.
    const Read cut = read_file(dir.write("cut.jpg", full.substr(0, full.size() / 2)));
    EXPECT_EQ(cut.code, 0) << cut.err;
    // The full height is kept although half of the bytes are gone.
    EXPECT_EQ(cut.pixmap->height(), 64);
    ASSERT_FALSE(cut.warnings.empty());
    EXPECT_NE(cut.warnings[0].find("Premature end of JPEG file"), std::string::npos) << cut.warnings[0];

    const Read foreign = read_file(dir.write("no.jpg", "not a jpeg at all"));
    EXPECT_EQ(foreign.code, 3);
    EXPECT_NE(foreign.err.find("no.jpg: Failed to read (Not a JPEG file"), std::string::npos) << foreign.err;

    const Read empty = read_file(dir.write("empty.jpg", ""));
    EXPECT_EQ(empty.code, 3);

    const Read missing = read_file(dir.file("absent.jpg"));
    EXPECT_EQ(missing.code, 4);
    EXPECT_NE(missing.err.find("absent.jpg: File not found."), std::string::npos) << missing.err;

    // A frame header claiming 65500 x 65500 in a few kilobytes.
    std::string huge = full;
    // Finds the baseline frame header. After the two marker bytes come two of length and one of
    // precision, so the height starts at offset 5 and the width at offset 7, high byte first.
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // 0xFFDC is 65500, the largest side libjpeg accepts by default, so the refusal has to come
    // from the reader's own check of image size against file size.
    huge[sof + 5] = huge[sof + 7] = '\xFF';
    huge[sof + 6] = huge[sof + 8] = '\xDC';
    const Read big = read_file(dir.write("huge.jpg", huge));
    EXPECT_EQ(big.code, 3);
    EXPECT_NE(big.err.find("huge.jpg: Failed to read (image too large for its file)."), std::string::npos) << big.err;
    EXPECT_EQ(big.pixmap->width(), 1);  // refused before the pixmap was described
}

// The shortest scan of a progressive file repeated before its end: libjpeg
// only warns about each one, the reader stops them past a limit.
TEST(JPegReader, ProgressiveFilesOfEndlessScansAreRefused) {
    TempFolder dir;
    write_jpeg(dir.file("p.jpg"), 8, 8, 1, JCS_GRAYSCALE, pattern(8, 8, 1), {}, true);
    const std::string file = TempFolder::contents(dir.file("p.jpg"));
    // Within compressed scan data a 0xFF byte is followed by a stuffed zero or a restart marker,
    // so this search cannot stop inside a scan.
    const size_t end = file.rfind("\xFF\xD9");
    ASSERT_NE(end, std::string::npos);
    std::string shortest;
    for (size_t at = file.find("\xFF\xDA"); at < end;) {
        // For the last scan find returns npos, and the minimum turns that into the end marker's
        // position. A slice runs from one scan start to the next, including any tables between
        // them.
        const size_t next = std::min(file.find("\xFF\xDA", at + 2), end);
        if (shortest.empty() || next - at < shortest.size()) shortest = file.substr(at, next - at);
        at = next;
    }
    ASSERT_FALSE(shortest.empty());
    struct Case {
        // The limit must lie above the file's own scans plus 20 and below them plus 1001. The
        // smaller case shows that surplus scans alone only bring warnings.
        int repeats;
        int code;
    } cases[] = {{20, 0}, {1001, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeats);
        std::string bytes = file.substr(0, end);
        for (int i = 0; i < c.repeats; ++i) bytes += shortest;
        bytes += file.substr(end);
        const Read r = read_file(dir.write("scans.jpg", bytes));
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0) {
            EXPECT_EQ(r.pixmap->width(), 8);
            EXPECT_FALSE(r.warnings.empty());
        } else {
            EXPECT_NE(r.err.find("scans.jpg: Failed to read (too many scans)."), std::string::npos) << r.err;
        }
    }
}

TEST(JPegReader, HeaderOnlyAndSideFile) {
    TempFolder dir;
    write_jpeg(dir.file("h.jpg"), 40, 30, 3, JCS_RGB, pattern(40, 30, 3));
    const Read head = read_file(dir.file("h.jpg"), true);
    EXPECT_EQ(head.code, 0);
    EXPECT_EQ(head.pixmap->width(), 40);
    EXPECT_EQ(head.pixmap->height(), 30);
    EXPECT_EQ(head.pixmap->samples_per_pixel(), 3u);
    // A header-only read describes the pixmap but leaves it without sample memory.
    EXPECT_EQ(head.pixmap->data(), nullptr);

    // The image itself says 72 dpi, the default of write_jpeg, so reading 120 shows that the side
    // file of the same base name wins over the JFIF density.
    dir.write("h.ali", "DPI= 120\n");
    const Read r = read_file(dir.file("h.jpg"));
    EXPECT_EQ(r.code, 0);
    EXPECT_DOUBLE_EQ(r.pixmap->dpi(), 120.0);
}

TEST(JPegReader, RegisteredUnderItsExtensions) {
    for (const char* name : {"a.jpg", "a.jpeg", "a.JPG", "a.JPEG"}) {
        std::unique_ptr<QORPixmapReader> r(find_pixmap_reader(name));
        ASSERT_TRUE(r) << name;
        EXPECT_STREQ(r->class_name(), "JPegReader");
    }
    // Extensions are compared exactly, so mixed case finds no reader.
    EXPECT_EQ(std::unique_ptr<QORPixmapReader>(find_pixmap_reader("a.Jpg")), nullptr);
}

// The samples of a binary PGM or PPM.
Bytes pnm_samples(const std::string& text) {
    // Skips the four header fields: magic, width, height and maximum value. For "P5\n33 17\n255\n"
    // the loop stops at offset 12 and the samples start at 13. Header comments are not handled.
    size_t at = 0;
    int fields = 0;
    while (fields < 4 && at < text.size()) {
        while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;
        while (at < text.size() && !isspace(static_cast<unsigned char>(text[at]))) ++at;
        ++fields;
    }
    // Exactly one whitespace byte ends the header. Skipping more could swallow samples that happen
    // to have the value of a space or newline. On a text that ends early the position passes the
    // size and the result is empty.
    ++at;
    return at <= text.size() ? Bytes(text.begin() + static_cast<long>(at), text.end()) : Bytes{};
}

TEST(JPegCrossCheck, PixelsEqualDjpeg) {
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg is not installed";
    TempFolder dir;
    // 33 x 17 is no multiple of 8 or 16, so the blocks at the right and bottom edges are only
    // partly used and their cropping is compared too.
    write_jpeg(dir.file("g.jpg"), 33, 17, 1, JCS_GRAYSCALE, pattern(33, 17, 1));
    write_jpeg(dir.file("c.jpg"), 33, 17, 3, JCS_RGB, pattern(33, 17, 3));
    for (const char* leaf : {"g", "c"}) {
        SCOPED_TRACE(leaf);
        const std::string jpg = dir.file(std::string(leaf) + ".jpg");
        const std::string pnm = dir.file(std::string(leaf) + ".pnm");
        ASSERT_EQ(std::system(("djpeg -pnm '" + jpg + "' > '" + pnm + "'").c_str()), 0);
        const Read r = read_file(jpg);
        EXPECT_EQ(r.code, 0);
        // No tolerance is given, so the reader must decode with the same transform and chroma
        // upsampling as djpeg does by default.
        EXPECT_EQ(r.pixels(), pnm_samples(TempFolder::contents(pnm)));
    }
}

}  // namespace
