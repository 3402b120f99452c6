// Reading TIFF files: sample layouts as stored, strips, planes and tiles,
// resolution and origin, alpha kinds, orientation, photometrics converted by
// libtiff, refused layouts, and damaged or hostile files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TiffReader.h"
#include "tiff_test_support.h"
#include "../../../qorlib/tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using tifftest::TiffLayout;

// Values wrap modulo 256 in the cast: with the defaults, index 36 gives 255 and index 37 gives
// 262, stored as 6. The callers pass odd steps, so 256 bytes in a row are all different, and a row
// or tile put in the wrong place shows up in a comparison.
Bytes ramp(size_t n, int step = 7, int start = 3) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(start + step * int(i));
    return b;
}

// The outcome of one read, kept after the reader itself is gone. It owns the pixmap, so a test can
// look at the pixels, or at their absence, once the read has ended.
struct Read {
    std::unique_ptr<QORPixmap> pixmap;
    // Stays -1 until the reader's own code is copied in, so a result that was not filled in cannot
    // pass for success, which is 0.
    int code = -1;
    bool premultiply_needed = false;
    std::string err;

    // Joins the rows from top to bottom, bytes_per_row() bytes each, including spare bits at the
    // end of a packed row. The pixmap must hold pixels: after a header-only read or a refused
    // claim data() is null, and the tests check the code before calling this.
    std::vector<unsigned char> rows() const {
        std::vector<unsigned char> out;
        for (int y = 0; y < pixmap->height(); ++y)
            out.insert(out.end(), pixmap->row(y), pixmap->row(y) + pixmap->bytes_per_row());
        return out;
    }
};

// Runs one read and gathers what the tests compare. By default it calls read() directly;
// through_load goes through load() instead, which the alpha tests use because they look at colours
// after premultiplication.
Read read_file(const std::string& path, bool header_only = false, bool through_load = false) {
    Read r;
    // The pixmap begins as one grey pixel, so a size, type or null data() seen afterwards was put
    // there by the reader.
    r.pixmap = std::make_unique<QORPixmap>(1, 1, QORPixmap::GREY8);
    TiffReader reader{QORString(path.c_str())};
    testing::internal::CaptureStderr();
    if (through_load)
        reader.load(r.pixmap.get(), header_only, 0, false, false);
    else
        reader.read(r.pixmap.get(), header_only);
    // The capture has to end before this function returns. GoogleTest allows one stderr capture at
    // a time, and a second CaptureStderr() with the first still running aborts the program.
    r.err = testing::internal::GetCapturedStderr();
    r.code = reader.error_code();
    r.premultiply_needed = reader.premultiply_needed();
    return r;
}

// The leaf name is fixed, so each case overwrites the file of the case before, and the expected
// messages in RefusedLayoutsReportTheirCode rely on it being pic.tif.
Read write_and_read(const TempFolder& dir, const TiffLayout& layout, const Bytes& data, bool through_load = false) {
    const std::string path = dir.file("pic.tif");
    // An EXPECT, because the ASSERT macros return without a value and so do not compile in a
    // function that returns a Read.
    EXPECT_TRUE(tifftest::write(path, layout, data));
    return read_file(path, false, through_load);
}

// For these bit depths and sample counts the bytes written must come back unchanged, with a pixmap
// type that matches the file's layout instead of a converted one.
TEST(TiffRead, SampleLayoutsComeInAsStored) {
    struct Case {
        const char* what;
        uint16_t bits, samples;
        int photometric;
        uint32_t type;
    } cases[] = {
        {"grey 8", 8, 1, PHOTOMETRIC_MINISBLACK, QORPixmap::GREY8},
        {"grey and alpha without photometric", 8, 2, -1, QORPixmap::GREY_ALPHA8},
        {"RGB 8", 8, 3, PHOTOMETRIC_RGB, QORPixmap::RGB8},
        {"RGBA 8", 8, 4, PHOTOMETRIC_RGB, QORPixmap::RGBA8},
        {"grey 16", 16, 1, PHOTOMETRIC_MINISBLACK, QORPixmap::GREY16},
        {"RGB 16", 16, 3, PHOTOMETRIC_RGB, QORPixmap::RGB16},
        {"RGBA 16", 16, 4, PHOTOMETRIC_RGB, QORPixmap::RGBA16},
        {"RGB 4", 4, 3, PHOTOMETRIC_RGB, QORPixmap::RGB4},
        {"RGBA 4", 4, 4, PHOTOMETRIC_RGB, QORPixmap::RGBA4},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        // The odd width makes a packed row end inside a byte: five pixels of 4-bit RGB take 60
        // bits, or 7.5 bytes, and so need 8. A row size rounded down would lose half a pixel.
        s.width = 5;
        s.height = 3;
        s.bits = c.bits;
        s.samples = c.samples;
        s.photometric = c.photometric;
        const Bytes data = ramp(tifftest::row_bytes(s) * s.height);
        const Read r = write_and_read(dir, s, data);
        // An ASSERT, since the lines below read pixel rows, which a failed read need not have.
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), c.type);
        EXPECT_EQ(r.pixmap->width(), 5);
        EXPECT_EQ(r.pixmap->bytes_per_row(), tifftest::row_bytes(s));
        EXPECT_EQ(r.rows(), data);
        // The code can be 0 while a complaint about the type was still printed, so the error text
        // is checked separately.
        EXPECT_EQ(r.err.find("Invalid pixmap type"), std::string::npos);
    }
}

// One pixel pattern is stored in several arrangements, and each must read back as the same
// contiguous rows. The arrangement must leave no trace in the pixmap.
TEST(TiffRead, StripsPlanesAndTilesGiveTheSamePixels) {
    struct Case {
        const char* what;
        uint16_t bits;
        uint16_t planar;
        uint16_t compression;
        uint32_t tile;
        uint32_t rows_per_strip;
    } cases[] = {
        {"one strip", 8, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 0, 0},
        {"LZW strips of 3 rows", 8, PLANARCONFIG_CONTIG, COMPRESSION_LZW, 0, 3},
        {"separate planes", 8, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 0, 0},
        {"16 x 16 tiles, edge tiles cut", 8, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 16, 0},
        {"LZW tiles", 16, PLANARCONFIG_CONTIG, COMPRESSION_LZW, 16, 0},
        // 12 bits a pixel: the second tile column starts inside the packed row.
        {"4-bit tiles", 4, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 16, 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        // Neither side is a multiple of 16, so the tiled cases have three tile columns, 16, 16 and
        // 5 pixels wide, and two tile rows, 16 and 5 high. With 3 rows to a strip, the 21 rows
        // make seven strips.
        s.width = 37;
        s.height = 21;
        s.bits = c.bits;
        s.planar = c.planar;
        s.compression = c.compression;
        s.tile = c.tile;
        s.rows_per_strip = c.rows_per_strip;
        // The expected bytes are sized from a contiguous twin of the layout, because the pixmap
        // holds interleaved samples even when the file holds separate planes.
        TiffLayout contiguous = s;
        contiguous.planar = PLANARCONFIG_CONTIG;
        const Bytes pixels = ramp(tifftest::row_bytes(contiguous) * s.height, 13);
        Bytes stored = pixels;
        if (c.planar == PLANARCONFIG_SEPARATE) {
            // Sorts interleaved samples into three planes laid end to end. The 37 x 21 x 3 bytes
            // make 2331, so a plane has 777: byte 4, the second sample of pixel 1, goes to 1 * 777
            // + 4 / 3 = 778.
            for (size_t i = 0; i < pixels.size(); ++i) {
                const size_t plane = i % 3;
                stored[plane * (pixels.size() / 3) + i / 3] = pixels[i];
            }
        }
        const Read r = write_and_read(dir, s, stored);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->width(), 37);
        EXPECT_EQ(r.pixmap->height(), 21);
        // Compared with the interleaved pattern, not with the stored bytes, so a reader that
        // copied the planes through unchanged would fail here.
        EXPECT_EQ(r.rows(), pixels);
    }
}

// The aspect expected is Y resolution divided by X resolution: 100 by 50 gives 0.5, and 300 by 600
// gives 2. Centimetre values are multiplied by 2.54, so 28.35 becomes 72.009 dpi. Without a usable
// unit the dpi stays as it was, yet the aspect still follows the two values.
TEST(TiffRead, ResolutionAspectAndOrigin) {
    struct Case {
        const char* what;
        int unit;
        double x, y;
        double dpi, aspect;
    } cases[] = {
        {"inch", RESUNIT_INCH, 72, 72, 72, 1.0},
        {"centimetre", RESUNIT_CENTIMETER, 28.35, 28.35, 72.009, 1.0},
        {"taller pixels", RESUNIT_INCH, 100, 50, 100, 0.5},
        {"no unit keeps the dpi", -1, 300, 600, 60, 2.0},
        {"unit none keeps the dpi", RESUNIT_NONE, 300, 300, 60, 1.0},
        {"X resolution 0 keeps dpi and aspect", RESUNIT_INCH, 0, 72, 60, 1.0},
        {"Y resolution 0 keeps the aspect", RESUNIT_INCH, 90, 0, 90, 1.0},
        {"no resolution at all", RESUNIT_INCH, -1, -1, 60, 1.0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        s.width = 120;
        s.height = 60;
        s.bits = 8;
        s.samples = 1;
        s.photometric = PHOTOMETRIC_MINISBLACK;
        s.unit = c.unit;
        s.x_resolution = c.x;
        s.y_resolution = c.y;
        const std::string path = dir.file("res.tif");
        // The pixels are all zero because the read below takes the header only; the resolution,
        // aspect and origin must be set without any pixel being decoded.
        ASSERT_TRUE(tifftest::write(path, s, Bytes(120 * 60)));
        // The pixmap starts from dpi 60 and aspect 1.
        Read r = read_file(path, true);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NEAR(r.pixmap->dpi(), c.dpi, 0.001);
        EXPECT_NEAR(r.pixmap->pixel_aspect_ratio(), c.aspect, 1e-6);
        // Dividing by a resolution of 0 would make the origin infinite or NaN, so this is checked
        // before the values are compared.
        ASSERT_TRUE(std::isfinite(r.pixmap->origin().x) && std::isfinite(r.pixmap->origin().y));
        // The origin is minus half the picture's size, scaled by 60 / dpi. At 72 dpi the 120
        // pixels give -120 / 72 * 60 / 2 = -50; where the dpi stays 60 the result is -60, half the
        // width in pixels.
        EXPECT_NEAR(r.pixmap->origin().x, -120 / c.dpi * 60 / 2, 1e-6);
        // The vertical resolution is dpi times aspect. For 100 by 50 that is 100 * 0.5 = 50, so
        // the 60 rows give -60 / 50 * 60 / 2 = -36, the same as the x origin of that case.
        EXPECT_NEAR(r.pixmap->origin().y, -60 / (c.dpi * c.aspect) * 60 / 2, 1e-6);
    }
}

// Straight alpha must be multiplied into the colours on load. Associated alpha has that done
// already, and a fourth sample with no stated kind is left as it is; multiplying either would
// darken the picture.
TEST(TiffRead, OnlyUnassociatedAlphaIsPremultiplied) {
    struct Case {
        int extra;
        bool premultiplied_after_load;
    } cases[] = {{EXTRASAMPLE_UNASSALPHA, true}, {EXTRASAMPLE_ASSOCALPHA, false}, {-1, false}};
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        TiffLayout s;
        s.width = 2;
        s.height = 1;
        s.samples = 4;
        s.extra = c.extra;
        // The first pixel has about half alpha, which tells multiplied from untouched colours. The
        // second is white with alpha 0, whose colour must drop to 0 when multiplied and stay 255
        // otherwise.
        const Bytes data = {200, 100, 50, 128, 255, 255, 255, 0};
        const Read r = write_and_read(dir, s, data, true);
        ASSERT_EQ(r.code, 0) << r.err;
        // The flag is read after load() has finished, so it tells what the file called for and is
        // not cleared once the multiplication is done.
        EXPECT_EQ(r.premultiply_needed, c.premultiplied_after_load);
        const Bytes got = r.rows();
        if (c.premultiplied_after_load) {
            // 200 * 128 / 255 is 100.4, and the next two come to 50.2 and 25.1. The tolerance of 1
            // leaves the rounding free, while the alpha itself must stay exact.
            EXPECT_NEAR(got[0], 100, 1);
            EXPECT_NEAR(got[1], 50, 1);
            EXPECT_NEAR(got[2], 25, 1);
            EXPECT_EQ(got[3], 128);
            EXPECT_EQ(got[4], 0);
            EXPECT_EQ(got[7], 0);
        } else {
            EXPECT_EQ(got, data);
        }
    }
}

// Only bottom-left files have their rows reversed. Bottom-right also starts at the bottom by its
// definition, but it is read in stored order, and this pins that choice.
TEST(TiffRead, BottomLeftOrientationIsFlippedOthersReadAsStored) {
    struct Case {
        int orientation;
        bool flipped;
    } cases[] = {{ORIENTATION_BOTLEFT, true}, {ORIENTATION_BOTRIGHT, false}, {ORIENTATION_TOPLEFT, false}, {-1, false}};
    TempFolder dir;
    for (const Case& c : cases) {
        // Grey pixels are taken as stored while palette pixels go through libtiff's RGBA
        // conversion, so both ways of reading have to agree on the row order.
        for (bool palette : {false, true}) {
            SCOPED_TRACE(std::to_string(c.orientation) + (palette ? " palette" : " grey"));
            TiffLayout s;
            s.width = 2;
            s.height = 3;
            s.samples = 1;
            s.photometric = palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
            if (palette) {
                // A TIFF colour map holds all the reds, then all the greens, then all the blues,
                // here 256 of each. Since i * 257 has the byte i in both halves, cutting it to 8
                // bits gives i again, and a converted pixel still shows its index.
                s.colormap.assign(3 * 256, 0);
                for (int i = 0; i < 256; ++i) s.colormap[size_t(i)] = s.colormap[size_t(256 + i)] =
                    s.colormap[size_t(512 + i)] = uint16_t(i * 257);
            }
            s.orientation = c.orientation;
            const Read r = write_and_read(dir, s, {1, 2, 3, 4, 5, 6});
            ASSERT_EQ(r.code, 0) << r.err;
            const int first = palette ? r.pixmap->row(0)[0] : r.pixmap->row(0)[0];
            // The three stored rows are 1 2, 3 4 and 5 6. Flipped, row 0 starts with 5 and row 2
            // with 1; the middle row could not tell the two orders apart.
            EXPECT_EQ(first, c.flipped ? 5 : 1);
            EXPECT_EQ(r.pixmap->row(2)[0], c.flipped ? 1 : 5);
        }
    }
}

// Photometrics other than RGB and MinIsBlack, and depths the pixmap does not
// hold, come through libtiff's RGBA conversion as 8-bit pixels.
TEST(TiffRead, OtherPhotometricsAreConverted) {
    TempFolder dir;
    {
        SCOPED_TRACE("palette");
        TiffLayout s;
        s.width = 3;
        s.height = 1;
        s.samples = 1;
        s.bits = 2;
        s.photometric = PHOTOMETRIC_PALETTE;
        // Four entries for a channel, as 2 bits allow: entry 0 is red, 1 is green, 2 is blue and 3
        // is black. In 0x18, binary 00 01 10 00, the last two bits are padding after the third
        // pixel.
        s.colormap = {65535, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 65535, 0};
        const Read r = write_and_read(dir, s, {0x18});  // indexes 0, 1, 2
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), QORPixmap::RGB8);
        EXPECT_EQ(r.rows(), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255}));
    }
    {
        SCOPED_TRACE("min is white");
        TiffLayout s;
        s.width = 3;
        s.height = 1;
        s.samples = 1;
        s.photometric = PHOTOMETRIC_MINISWHITE;
        // White is 0 in this photometric, so the result is 255 minus the stored value: 55 becomes
        // 200.
        const Read r = write_and_read(dir, s, {0, 55, 255});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), QORPixmap::GREY8);
        EXPECT_EQ(r.rows(), (Bytes{255, 200, 0}));
    }
    {
        SCOPED_TRACE("bilevel expands to 8-bit grey instead of staying packed");
        TiffLayout s;
        s.width = 10;
        s.height = 2;
        s.bits = 1;
        s.samples = 1;
        s.photometric = PHOTOMETRIC_MINISBLACK;
        // Ten pixels take two bytes a row, with six spare bits. 0xA0 0x40 is 10100000 01 and then
        // padding, so the first row has white at pixels 0, 2 and 9. The spare bits must not become
        // pixels.
        const Read r = write_and_read(dir, s, {0xA0, 0x40, 0xFF, 0xC0});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), QORPixmap::GREY8);
        EXPECT_EQ(r.pixmap->bytes_per_row(), 10u);
        EXPECT_EQ(r.rows(),
                  (Bytes{255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
        EXPECT_EQ(r.err.find("Invalid pixmap type"), std::string::npos);
    }
    {
        SCOPED_TRACE("CMYK");
        TiffLayout s;
        s.width = 2;
        s.height = 1;
        s.samples = 4;
        s.photometric = PHOTOMETRIC_SEPARATED;
        // The second pixel has full magenta and yellow ink with no cyan or black, which leaves
        // red. The first has no ink at all and comes out white.
        const Read r = write_and_read(dir, s, {0, 0, 0, 0, 0, 255, 255, 0});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), QORPixmap::RGB8);
        EXPECT_EQ(r.rows(), (Bytes{255, 255, 255, 255, 0, 0}));
    }
    {
        SCOPED_TRACE("straight grey alpha, which the conversion leaves straight");
        TiffLayout s;
        s.width = 2;
        s.height = 1;
        s.samples = 2;
        s.photometric = PHOTOMETRIC_MINISWHITE;
        s.extra = EXTRASAMPLE_UNASSALPHA;
        // Inverting gives 255 and 200. The first, at alpha 128, is then multiplied to 128, where a
        // second multiplication would give about 64; the second pixel is opaque and keeps 200.
        const Read r = write_and_read(dir, s, {0, 128, 55, 255}, true);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.premultiply_needed);
        EXPECT_EQ(r.pixmap->type(), QORPixmap::GREY_ALPHA8);
        const Bytes got = r.rows();
        EXPECT_NEAR(got[0], 128, 1);
        EXPECT_EQ(got[1], 128);
        EXPECT_EQ(got[2], 200);
        EXPECT_EQ(got[3], 255);
    }
    {
        SCOPED_TRACE("straight RGB alpha premultiplied once, by the conversion");
        TiffLayout s;
        s.width = 1;
        s.height = 1;
        s.samples = 5;  // RGB, straight alpha and one more: no pixmap layout
        s.extra = EXTRASAMPLE_UNASSALPHA;
        s.extra2 = EXTRASAMPLE_UNSPECIFIED;
        // Red becomes 200 * 128 / 255, about 100. If load() multiplied again after the conversion
        // it would be about 50, which the tolerance of 1 does not allow. The fifth sample, 9, does
        // not reach the four-sample pixmap.
        const Read r = write_and_read(dir, s, {200, 100, 50, 128, 9}, true);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), QORPixmap::RGBA8);
        const Bytes got = r.rows();
        EXPECT_NEAR(got[0], 100, 1);
        EXPECT_NEAR(got[1], 50, 1);
        EXPECT_NEAR(got[2], 25, 1);
        EXPECT_EQ(got[3], 128);
    }
}

// Layouts that cannot be delivered must fail with a message that names the reason. Code 3 stands
// for a failed read here and code 5 for an unsupported sample type. The signed RGB case has a
// depth and sample count that RGB8 would fit, so the sample format has to be looked at as well.
TEST(TiffRead, RefusedLayoutsReportTheirCode) {
    struct Case {
        const char* what;
        uint16_t bits, samples, planar;
        uint32_t tile;
        int sample_format;
        int code;
        const char* text;      // on standard error
        const char* program;   // program-error text, or null
    } cases[] = {
        {"16-bit planes", 16, 3, PLANARCONFIG_SEPARATE, 0, -1, 3,
         "pic.tif: Failed to read (16 bits per sample unsupported for planar image).", nullptr},
        {"tiled planes", 8, 3, PLANARCONFIG_SEPARATE, 16, -1, 3, "pic.tif: Failed to read.",
         "Unsupported tiff type.\n"},
        {"floating point", 32, 1, PLANARCONFIG_CONTIG, 0, SAMPLEFORMAT_IEEEFP, 5,
         "pic.tif: Unsupported type (floating-point samples).", nullptr},
        {"signed integers", 16, 1, PLANARCONFIG_CONTIG, 0, SAMPLEFORMAT_INT, 5,
         "pic.tif: Unsupported type (signed integer samples).", nullptr},
        {"signed RGB bytes", 8, 3, PLANARCONFIG_CONTIG, 0, SAMPLEFORMAT_INT, 5,
         "pic.tif: Unsupported type (signed integer samples).", nullptr},
        {"complex integers", 32, 1, PLANARCONFIG_CONTIG, 0, SAMPLEFORMAT_COMPLEXINT, 5,
         "pic.tif: Unsupported type (complex integer samples).", nullptr},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        s.width = 16;
        s.height = 4;
        s.bits = c.bits;
        s.samples = c.samples;
        s.photometric = c.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
        s.planar = c.planar;
        s.tile = c.tile;
        s.sample_format = c.sample_format;
        // Sized as if contiguous so that the planar cases get data for all three planes, not for
        // one.
        TiffLayout contiguous = s;
        contiguous.planar = PLANARCONFIG_CONTIG;
        const Read r = write_and_read(dir, s, Bytes(tifftest::row_bytes(contiguous) * s.height, 9));
        EXPECT_EQ(r.code, c.code);
        // The texts start with the file's leaf name, so dir.file() turns them into the full path
        // followed by the message, and the search also proves that the path was reported whole.
        EXPECT_NE(r.err.find(dir.file(c.text)), std::string::npos) << r.err;
        if (c.program) {
            EXPECT_NE(r.err.find(c.program), std::string::npos) << r.err;
        }
    }
}

// A header-only read must set the type, size, row length and dpi as a full read would, and leave
// no pixel memory behind.
TEST(TiffRead, HeaderOnlyDescribesWithoutPixels) {
    TempFolder dir;
    TiffLayout s;
    s.width = 33;
    s.height = 7;
    s.bits = 16;
    s.samples = 4;
    s.unit = RESUNIT_INCH;
    s.x_resolution = 150;
    s.y_resolution = 150;
    const std::string path = dir.file("h.tif");
    ASSERT_TRUE(tifftest::write(path, s, Bytes(tifftest::row_bytes(s) * 7)));
    const Read r = read_file(path, true);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.pixmap->data(), nullptr);
    EXPECT_EQ(r.pixmap->type(), QORPixmap::RGBA16);
    EXPECT_EQ(r.pixmap->width(), 33);
    EXPECT_EQ(r.pixmap->height(), 7);
    // Four samples of two bytes make 8 bytes a pixel, so 264 bytes a row. The row length has to be
    // right even though no row exists.
    EXPECT_EQ(r.pixmap->bytes_per_row(), 33u * 8);
    EXPECT_DOUBLE_EQ(r.pixmap->dpi(), 150);
}

TEST(TiffRead, UnreadableFilesGiveTheirCodes) {
    TempFolder dir;
    dir.write("text.tif", "this is no image at all, only words\n");
    ::mkdir(dir.file("folder.tif").c_str(), 0700);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A reader that opened it in the plain way would hang the whole run instead of
    // failing.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    struct Case {
        const char* leaf;
        int code;
        const char* text;
    } cases[] = {
        {"missing.tif", 4, "missing.tif: File not found."},
        {"text.tif", 3, "text.tif: Failed to read ("},
        {"folder.tif", 3, "folder.tif: Failed to read (Is a directory)."},
        {"pipe.tif", 3, "pipe.tif: Failed to read ("},  // refused, never waited on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        const Read r = read_file(dir.file(c.leaf));
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(dir.file(c.text)), std::string::npos) << r.err;
    }
}

// Here the header is sound and the size believable, so the pixmap is allocated and the read fails
// part way. The code must report that, and rows that were not decoded must be zero, not leftovers
// of an earlier strip or tile.
TEST(TiffRead, MissingStripsOrTilesFailAndLeaveNoStaleRows) {
    struct Case {
        const char* what;
        uint32_t tile;
        const char* program;  // program-error text, or null
    } cases[] = {{"strips", 0, nullptr}, {"tiles", 16, "Can't read "}};
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        s.width = 16;
        s.height = 32;
        s.samples = 1;
        s.photometric = PHOTOMETRIC_MINISBLACK;
        s.rows_per_strip = 8;
        s.tile = c.tile;
        s.rows_written = 8;  // the later strips or tiles are never written
        const Read r = write_and_read(dir, s, Bytes(16 * 32, 77));
        EXPECT_EQ(r.code, 3);
        ASSERT_NE(r.pixmap->data(), nullptr);
        EXPECT_EQ(r.pixmap->row(0)[0], 77);
        // Rows 8 to 15 are skipped on purpose: the first strip ends at row 7, but the first tile
        // reaches row 15. From row 16 on both cases have nothing stored. Reusing a decode buffer
        // without clearing it would show 77 here.
        for (int y = 16; y < 32; ++y) EXPECT_EQ(r.pixmap->row(y)[5], 0) << y;
        if (c.program) {
            EXPECT_NE(r.err.find(c.program + dir.file("pic.tif") + "\n"), std::string::npos) << r.err;
        }
    }
}

// The size in the header is out of all proportion to the single row stored. The read must notice
// this from the file itself, whether compressed or not, before asking for gigabytes.
TEST(TiffRead, ClaimsBeyondTheFileAreRefusedBeforeAllocating) {
    TempFolder dir;
    struct Case {
        const char* what;
        uint32_t width, height;
        uint16_t compression;
    } cases[] = {
        {"uncompressed, 3.6 GB claimed", 60000, 60000, COMPRESSION_NONE},
        {"LZW, 16 GB claimed", 1u << 17, 1u << 17, COMPRESSION_LZW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        s.width = c.width;
        s.height = c.height;
        s.samples = 1;
        s.photometric = PHOTOMETRIC_MINISBLACK;
        s.compression = c.compression;
        s.rows_per_strip = 1;
        s.rows_written = 1;
        // The clock also covers writing the file, with its tens of thousands of strip entries,
        // hence the wide limit of 5 seconds.
        const auto start = std::chrono::steady_clock::now();
        const Read r = write_and_read(dir, s, Bytes(c.width, 1));
        EXPECT_EQ(r.code, 3);
        EXPECT_NE(r.err.find("image larger than the file can hold"), std::string::npos) << r.err;
        // Even the single pixel the pixmap began with is gone, so a caller cannot mistake old
        // contents for the picture.
        EXPECT_EQ(r.pixmap->data(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A little-endian TIFF made byte by byte, for layouts libtiff would not write:
// the directory at 8, values too long for an entry after it, then zeros up to
// offset 512 and the data.
struct TiffTag {
    uint16_t tag;
    uint16_t type;  // 3 short, 4 long
    // Kept as 32 bits whatever the type; hand_made_tiff() writes the low two bytes of each for a
    // short and all four for a long. The number of values becomes the entry's count.
    std::vector<uint32_t> values;
};

std::string hand_made_tiff(std::vector<TiffTag> tags, const Bytes& data) {
    // TIFF wants directory entries in ascending tag order. Sorting here lets callers append tags
    // in whatever order suits them.
    std::sort(tags.begin(), tags.end(), [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
    std::string out = "II";
    // Writes the n low bytes, lowest first, as the "II" byte order demands: put(42, 2) gives 2A
    // 00.
    auto put = [&out](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(char(v >> (8 * i)));
    };
    put(42, 2);
    put(8, 4);
    put(uint32_t(tags.size()), 2);
    std::string extra;
    // Where the overlong values begin: 8 bytes of header, 2 for the entry count, 12 for each entry
    // and 4 for the next-directory offset. With 11 tags that is 146, with 12 it is 158.
    const uint32_t extra_at = uint32_t(8 + 2 + 12 * tags.size() + 4);
    for (const TiffTag& t : tags) {
        const int size = t.type == 3 ? 2 : 4;
        put(t.tag, 2);
        put(t.type, 2);
        put(uint32_t(t.values.size()), 4);
        std::string value;
        for (uint32_t v : t.values)
            for (int i = 0; i < size; ++i) value.push_back(char(v >> (8 * i)));
        // An entry has four bytes for its value. Shorter values are padded with zeros behind;
        // longer ones go to the extra block, and the entry holds their offset. Of the tags used
        // below only the four bit depths, 8 bytes, need that.
        if (value.size() <= 4) {
            value.resize(4, '\0');
            out += value;
        } else {
            put(extra_at + uint32_t(extra.size()), 4);
            extra += value;
        }
    }
    // A next-directory offset of 0 ends the chain, so the file has one image.
    put(0, 4);
    out += extra;
    // The directory and its extra values must end before byte 512, since a longer string would be
    // cut here. The cases below point their strips and tiles at 512, where the data starts.
    out.resize(512, '\0');
    out.append(data.begin(), data.end());
    return out;
}

// A few hundred bytes that claim 65535 x 900 RGBA (about 240 MB): refused from
// what the strips or tiles can hold, before the picture is allocated.
TEST(TiffRead, StripsOrTilesThatCannotFillThePictureAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        uint16_t compression;
        bool tiled;
        uint32_t offset, byte_count;
    } cases[] = {
        {"strip past the end", COMPRESSION_NONE, false, 100000, 65535u * 900 * 4},
        {"strip of 64 bytes", COMPRESSION_NONE, false, 512, 64},
        {"strip longer than the file", COMPRESSION_NONE, false, 512, 65535u * 900 * 4},
        {"LZW strip of 64 bytes", COMPRESSION_LZW, false, 512, 64},
        {"tile past the end", COMPRESSION_NONE, true, 100000, 1000},
        {"LZW tile of 64 bytes", COMPRESSION_LZW, true, 512, 64},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TiffTag> tags = {
            {TIFFTAG_IMAGEWIDTH, 4, {65535}},
            {TIFFTAG_IMAGELENGTH, 4, {900}},
            {TIFFTAG_BITSPERSAMPLE, 3, {8, 8, 8, 8}},
            {TIFFTAG_COMPRESSION, 3, {c.compression}},
            {TIFFTAG_PHOTOMETRIC, 3, {PHOTOMETRIC_RGB}},
            {TIFFTAG_SAMPLESPERPIXEL, 3, {4}},
            {TIFFTAG_PLANARCONFIG, 3, {PLANARCONFIG_CONTIG}},
            {TIFFTAG_EXTRASAMPLES, 3, {EXTRASAMPLE_ASSOCALPHA}},
        };
        // The tile is rounded up to multiples of 16, as TIFF requires, so one tile of 65536 x 912
        // covers the picture. In the other branch one strip holds all 900 rows. Either way a
        // single offset and byte count decide what the file can supply.
        if (c.tiled) {
            tags.push_back({TIFFTAG_TILEWIDTH, 4, {65536}});
            tags.push_back({TIFFTAG_TILELENGTH, 4, {912}});
            tags.push_back({TIFFTAG_TILEOFFSETS, 4, {c.offset}});
            tags.push_back({TIFFTAG_TILEBYTECOUNTS, 4, {c.byte_count}});
        } else {
            tags.push_back({TIFFTAG_ROWSPERSTRIP, 4, {900}});
            tags.push_back({TIFFTAG_STRIPOFFSETS, 4, {c.offset}});
            tags.push_back({TIFFTAG_STRIPBYTECOUNTS, 4, {c.byte_count}});
        }
        const std::string bytes = hand_made_tiff(tags, ramp(64));
        ASSERT_LT(bytes.size(), 1000u);
        const std::string path = dir.write("claim.tif", bytes);
        // The header alone still reads well. The size check belongs to reading pixels, and a
        // caller may ask for the stated size of a file that cannot fill it.
        const Read header = read_file(path, true);
        ASSERT_EQ(header.code, 0) << header.err;
        EXPECT_EQ(header.pixmap->width(), 65535);
        EXPECT_EQ(header.pixmap->height(), 900);
        const auto start = std::chrono::steady_clock::now();
        const Read r = read_file(path);
        EXPECT_EQ(r.code, 3);
        EXPECT_NE(r.err.find(path + ": Failed to read (image larger than the file can hold)."), std::string::npos)
            << r.err;
        EXPECT_EQ(r.pixmap->data(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

// Every byte of small files changed in turn: each read ends with pixels or a
// code, never a crash or an overrun (the sanitizer builds run this too).
TEST(TiffRead, GarbledFilesNeverCrash) {
    TempFolder dir;
    struct Case {
        const char* what;
        uint16_t compression;
        uint32_t tile;
        uint16_t planar;
    } cases[] = {
        {"LZW strips", COMPRESSION_LZW, 0, PLANARCONFIG_CONTIG},
        {"tiles", COMPRESSION_NONE, 16, PLANARCONFIG_CONTIG},
        {"planes", COMPRESSION_NONE, 0, PLANARCONFIG_SEPARATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffLayout s;
        s.width = 20;
        s.height = 9;
        s.compression = c.compression;
        s.tile = c.tile;
        s.planar = c.planar;
        s.rows_per_strip = 4;
        const std::string good = dir.file("good.tif");
        ASSERT_TRUE(tifftest::write(good, s, ramp(20 * 9 * 3, 5)));
        const std::string bytes = TempFolder::contents(good);
        int read_ok = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            SCOPED_TRACE("byte " + std::to_string(i));
            std::string bad = bytes;
            // The mask runs from 0x5A to 0x60 and is never zero, so the byte really changes in
            // each round.
            bad[i] = static_cast<char>(bad[i] ^ (0x5A + int(i % 7)));
            const std::string path = dir.write("bad.tif", bad);
            const Read r = read_file(path);
            if (r.code != 0) {
                // A failed read says so, naming the file and the code's text.
                const std::string text = QORPixmapRWBase::error_text(r.code).c_str();
                EXPECT_FALSE(text.empty()) << r.code;
                EXPECT_NE(r.err.find(path + ": " + text), std::string::npos) << r.err;
                // After a failure the pixmap may be missing or partly filled, so nothing more is
                // asked of it.
                continue;
            }
            // A read that succeeds has every row of the size the file states.
            ++read_ok;
            uint32_t width = 0;
            uint32_t length = 0;
            // The size is read again from the damaged file, because the changed byte may lie in
            // the width or height itself; the good file's 20 x 9 would then be the wrong
            // yardstick.
            ASSERT_TRUE(tifftest::stated_size(path, &width, &length));
            EXPECT_EQ(uint32_t(r.pixmap->width()), width);
            EXPECT_EQ(uint32_t(r.pixmap->height()), length);
            ASSERT_NE(r.pixmap->data(), nullptr);
            EXPECT_GE(r.pixmap->data_size(), size_t(r.pixmap->bytes_per_row()) * size_t(r.pixmap->height()));
        }
        EXPECT_GT(read_ok, 0);  // most pixel bytes change pixels only
    }
}

// Reads files made by another program, so that a mistake shared by this reader and the test's own
// writer does not go unseen.
TEST(TiffRead, AgreesWithNetpbm) {
    if (!tifftest::have_tool("pnmtotiff")) GTEST_SKIP() << "netpbm is not installed";
    TempFolder dir;
    std::string ppm = "P6\n5 3\n255\n";
    const Bytes pixels = ramp(5 * 3 * 3, 11);
    // Appending by iterators keeps zero bytes: the ramp reaches 0 at index 23 (3 + 11 * 23 = 256),
    // where a C string would end.
    ppm.append(pixels.begin(), pixels.end());
    const std::string in = dir.write("in.ppm", ppm);
    for (const char* option : {"-none", "-lzw", "-packbits"}) {
        SCOPED_TRACE(option);
        const std::string out = dir.file("peer.tif");
        tifftest::run("pnmtotiff " + std::string(option) + " " + in + " > " + out + " 2>/dev/null");
        const Read r = read_file(out);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.pixmap->type(), QORPixmap::RGB8);
        EXPECT_EQ(r.rows(), pixels);
    }
}

// The extension must match one of four spellings exactly, so mixed case is not folded, and it is
// looked for in the last path component only: a folder called dir.tif does not make frame a TIFF.
TEST(TiffRead, RegistryFindsTheReaderByExactExtension) {
    struct Case {
        const char* name;
        bool tiff;
    } cases[] = {{"a.tif", true}, {"a.TIF", true}, {"a.tiff", true}, {"a.TIFF", true},
                 {"a.Tif", false}, {"frame", false}, {"dir.tif/frame", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QORPixmapReader> reader(find_pixmap_reader(QORString(c.name)));
        EXPECT_EQ(reader != nullptr && dynamic_cast<TiffReader*>(reader.get()) != nullptr, c.tiff);
        if (c.tiff) {
            EXPECT_STREQ(static_cast<TiffReader*>(reader.get())->file_name().c_str(), c.name);
        }
    }
    const auto& extensions = readable_extensions();
    auto at = std::find_if(extensions.begin(), extensions.end(),
                           [](const char* e) { return std::string(e) == "tiff"; });
    // Ensures that at[1] to at[3] exist. If tiff is not listed, the distance is 0 and the test
    // stops before reading past the end.
    ASSERT_GE(extensions.end() - at, 4);
    EXPECT_EQ(std::string(at[1]) + at[2] + at[3], "tifTIFFTIF");
    // TIFF is the first format registered: only readers made by tests come before it.
    for (auto e = extensions.begin(); e != at; ++e) EXPECT_EQ(std::string(*e).find("tif"), std::string::npos);
}

}  // namespace
