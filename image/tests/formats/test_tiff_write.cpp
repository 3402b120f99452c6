// Writing TIFF files: every format with every pixmap layout read back, the tags
// written (checked through libtiff and, where installed, tiffinfo and netpbm),
// file names, atomic replacement on failure, edge tiles, JPEG quality, the
// writer's settings in streams and its registry entry.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "TiffReader.h"
#include "TiffWriter.h"
#include "tiff_test_support.h"
#include "../../../qorlib/tests/support/StreamRoundTrip.h"
#include "../../../qorlib/tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A smooth picture, so that JPEG stays close to it.
std::unique_ptr<QORPixmap> picture(uint32_t type, int width = 37, int height = 21) {
    // Filling goes byte by byte, not sample by sample, so the same loop serves the 4-, 8- and
    // 16-bit layouts. In a 37 pixel wide RGB8 picture the last byte of row 20 is 40 + 60 + 110 / 8
    // = 113. Taller pictures wrap modulo 256: row 72 starts at 40 + 216 = 256, stored as 0.
    auto p = std::make_unique<QORPixmap>(width, height, type);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = p->row(y);
        for (uint32_t i = 0; i < p->bytes_per_row(); ++i) row[i] = static_cast<unsigned char>(40 + 3 * y + i / 8);
    }
    return p;
}

// The outcome of one write: the writer's error code and whatever it printed on stderr meanwhile.
struct Written {
    int code = -1;
    std::string err;
};

// Stderr is captured so that tests can check the message and expected failures don't clutter the
// log. googletest allows one stderr capture at a time, so each CaptureStderr needs its
// GetCapturedStderr before the next one, here and in read_back.
Written write(TiffWriter& writer, const std::string& path, QORPixmap* pixmap) {
    testing::internal::CaptureStderr();
    writer.write_pixmap(QORString(path.c_str()), pixmap);
    Written w;
    w.err = testing::internal::GetCapturedStderr();
    w.code = writer.error_code();
    return w;
}

std::unique_ptr<QORPixmap> read_back(const std::string& path, int* code) {
    // Starts as a 1 x 1 grey pixmap, so a size or type that matches the written picture can only
    // have come from the file.
    auto p = std::make_unique<QORPixmap>(1, 1, QORPixmap::GREY8);
    TiffReader reader{QORString(path.c_str())};
    testing::internal::CaptureStderr();
    reader.read(p.get(), false);
    testing::internal::GetCapturedStderr();
    *code = reader.error_code();
    return p;
}

// Compares bytes, not samples: in 16-bit layouts the result is no sample distance, but 0 still
// means identical rows. The bounds come from a, so b must have at least as many rows and bytes per
// row. Bytes promote to int before the subtraction, which lets std::abs see negative differences.
int max_difference(const QORPixmap& a, const QORPixmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (uint32_t i = 0; i < a.bytes_per_row(); ++i) worst = std::max(worst, std::abs(a.row(y)[i] - b.row(y)[i]));
    return worst;
}

TEST(TiffWrite, EveryFormatWithEveryLayoutReadsBack) {
    const uint32_t types[] = {QORPixmap::GREY8, QORPixmap::GREY_ALPHA8, QORPixmap::RGB8,  QORPixmap::RGBA8,
                              QORPixmap::GREY16, QORPixmap::GREY_ALPHA16, QORPixmap::RGB16, QORPixmap::RGBA16,
                              QORPixmap::RGB4,  QORPixmap::RGBA4};
    TempFolder dir;
    // All rounds share this path, so each successful write also replaces the file of an earlier
    // round.
    const std::string path = dir.file("out.tif");
    for (int format = 0; format < 8; ++format) {
        for (uint32_t type : types) {
            SCOPED_TRACE("format " + std::to_string(format) + " type " + std::to_string(type));
            auto pixmap = picture(type);
            TiffWriter writer(format);
            const bool jpeg = writer.compression() == TiffWriter::JPEG;
            const Written w = write(writer, path, pixmap.get());
            if (jpeg && pixmap->bits_per_sample() != 8) {
                // libtiff's JPEG codec takes 8-bit samples only.
                EXPECT_EQ(w.code, 6);
                EXPECT_NE(w.err.find(path + ": Failed to write."), std::string::npos) << w.err;
                // A failed write leaves the earlier file in place, so reading back here would
                // compare this pixmap with the picture of another round.
                continue;
            }
            ASSERT_EQ(w.code, 0) << w.err;
            int code = -1;
            auto back = read_back(path, &code);
            ASSERT_EQ(code, 0);
            EXPECT_EQ(back->type(), type);
            EXPECT_EQ(back->width(), 37);
            EXPECT_EQ(back->height(), 21);
            // Uncompressed and LZW files must match exactly. JPEG may be off by 12 per byte at
            // scale 10 (quality 95) and by 32 at scale 50 (quality 75).
            EXPECT_LE(max_difference(*back, *pixmap), !jpeg ? 0 : writer.jpeg_scale() <= 10 ? 12 : 32);
        }
    }
}

// Tags missing from a file keep these defaults. The photometric tag needs its own flag because 0
// is a valid value there (min-is-white), so a missing tag would otherwise look like a real one.
struct Tags {
    uint16_t compression = 0, photometric = 0, extra_count = 0, extra = 0, orientation = 0, unit = 0;
    bool has_photometric = false, tiled = false;
    uint32_t rows_per_strip = 0, tile_width = 0;
    float x = 0, y = 0;
    std::string software;
    bool little_endian = false;
};

// Reads through libtiff itself instead of TiffReader, so an error that the writer and the reader
// share would still show. A file that can't be opened gives the defaults, and compression 0 then
// matches none of the expected values.
Tags tags_of(const std::string& path) {
    Tags t;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    t.has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric) != 0;
    // libtiff hands out a pointer into memory owned by the open file, so the value has to be taken
    // before TIFFClose. The same goes for the software string below, which is copied into a
    // std::string.
    uint16_t* values = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &t.extra_count, &values) && t.extra_count) t.extra = values[0];
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &t.orientation);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &t.unit);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &t.rows_per_strip);
    t.tiled = TIFFIsTiled(tif);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &t.tile_width);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.x);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.y);
    char* software = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &software) && software) t.software = software;
    // This asks for the byte order of the file, not that of the machine running the test.
    t.little_endian = !TIFFIsBigEndian(tif);
    TIFFClose(tif);
    return t;
}

TEST(TiffWrite, TagsFollowThePixmapAndFormat) {
    struct Case {
        const char* what;
        int format;
        uint32_t type;
        int width, height;
        uint16_t compression;
        int photometric;
        uint16_t extra_count;
        uint32_t rows_per_strip;  // 0: tiled
    } cases[] = {
        {"RGB 1024 x 768", 0, QORPixmap::RGB8, 1024, 768, COMPRESSION_NONE, PHOTOMETRIC_RGB, 0, 8},
        {"grey 100 x 10", 1, QORPixmap::GREY8, 100, 10, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 0, 88},
        {"grey and alpha", 1, QORPixmap::GREY_ALPHA8, 20, 5, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 1, 208},
        {"RGBA", 2, QORPixmap::RGBA8, 20, 5, COMPRESSION_JPEG, PHOTOMETRIC_RGB, 1, 104},
        {"tiled RGBA 16", 5, QORPixmap::RGBA16, 20, 5, COMPRESSION_LZW, PHOTOMETRIC_RGB, 1, 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pixmap = picture(c.type, c.width, c.height);
        // Unequal resolutions make a mix-up of the two axes visible: the horizontal one is the
        // dpi, 150, and the vertical one dpi times aspect, 150 * 0.5 = 75.
        pixmap->set_dpi_and_aspect(150, 0.5);
        TiffWriter writer(c.format);
        const std::string path = dir.file("tags.tif");
        ASSERT_EQ(write(writer, path, pixmap.get()).code, 0);
        const Tags t = tags_of(path);
        EXPECT_TRUE(t.little_endian);
        EXPECT_EQ(t.compression, c.compression);
        EXPECT_TRUE(t.has_photometric);
        EXPECT_EQ(t.photometric, c.photometric);
        EXPECT_EQ(t.extra_count, c.extra_count);
        if (c.extra_count) {
            // The kind of extra sample means something only if there is one; without alpha the
            // field just holds its default.
            EXPECT_EQ(t.extra, EXTRASAMPLE_ASSOCALPHA);
        }
        EXPECT_EQ(t.orientation, ORIENTATION_TOPLEFT);
        EXPECT_EQ(t.software, "Kuvra");
        EXPECT_EQ(t.unit, RESUNIT_INCH);
        EXPECT_FLOAT_EQ(t.x, 150);
        EXPECT_FLOAT_EQ(t.y, 75);
        EXPECT_EQ(t.tiled, c.rows_per_strip == 0);
        if (c.rows_per_strip) {
            // The expected strips are the smallest multiple of 8 rows that holds at least 8192
            // bytes. A grey row of 100 bytes needs 82 rows, rounded up to 88; a 20 pixel RGBA row
            // of 80 bytes needs 103, so 104; a 3072 byte RGB row needs 3, so 8. The value may
            // exceed the image height, as 88 does for 10 rows.
            EXPECT_EQ(t.rows_per_strip, c.rows_per_strip);
        } else {
            EXPECT_EQ(t.tile_width, 128u);
        }
    }
}

TEST(TiffWrite, ResolutionReadsBack) {
    // By the rule of vertical = dpi * aspect these cases stand for vertical resolutions of 72, 150
    // and 120, so the aspect is tried at, below and above 1.
    struct Case {
        double dpi, aspect;
    } cases[] = {{72, 1.0}, {300, 0.5}, {60, 2.0}};
    TempFolder dir;
    for (const Case& c : cases) {
        auto pixmap = picture(QORPixmap::RGB8);
        pixmap->set_dpi_and_aspect(c.dpi, c.aspect);
        TiffWriter writer(1);
        ASSERT_EQ(write(writer, dir.file("r.tif"), pixmap.get()).code, 0);
        int code = -1;
        auto back = read_back(dir.file("r.tif"), &code);
        EXPECT_NEAR(back->dpi(), c.dpi, 1e-3);
        EXPECT_NEAR(back->pixel_aspect_ratio(), c.aspect, 1e-6);
    }
}

TEST(TiffWrite, FileNameTakesTiffExtension) {
    // Only lower-case .tif and .tiff are kept. Another ending after the last dot of the file name
    // is replaced, even a frame number, as in shot.0001. A dot in a folder name doesn't count, so
    // a.b/out gets the extension appended.
    struct Case {
        const char* path;
        const char* written;
    } cases[] = {{"out", "out.tiff"}, {"out.TIF", "out.tiff"}, {"out.tif", "out.tif"}, {"out.tiff", "out.tiff"},
                 {"out.png", "out.tiff"}, {"a.b/out", "a.b/out.tiff"}, {"shot.0001", "shot.tiff"}};
    for (const Case& c : cases) EXPECT_STREQ(TiffWriter::file_name_for(c.path).c_str(), c.written) << c.path;

    TempFolder dir;
    auto pixmap = picture(QORPixmap::GREY8);
    TiffWriter writer(0);
    // The writer is given the unadjusted name and has to apply the extension rule itself.
    ASSERT_EQ(write(writer, dir.file("out.TIF"), pixmap.get()).code, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out.tiff")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.TIF")));
}

TEST(TiffWrite, FailedWritesKeepTheOldFileAndNameThePathAsPassed) {
    TempFolder dir;
    const std::string old_contents = "the picture that was here before";
    // The cases below pass "keep", which becomes keep.tiff by the extension rule, so this is the
    // very file a successful write would replace.
    dir.write("keep.tiff", old_contents);
    // Sixteen bits make the JPEG format fail, while the uncompressed format takes this pixmap. In
    // the "no folder" case the missing folder is therefore the only cause of failure.
    auto deep = picture(QORPixmap::RGB16);
    auto empty = picture(QORPixmap::RGB8);
    empty->free_data();
    struct Case {
        const char* what;
        int format;
        QORPixmap* pixmap;
        std::string path;
        int code;
        const char* text;
    } cases[] = {
        {"16-bit JPEG", 2, deep.get(), dir.file("keep"), 6, "keep: Failed to write."},
        {"no pixels", 1, empty.get(), dir.file("keep"), 6, "keep: Failed to write."},
        {"no folder", 0, deep.get(), dir.file("none/keep.tif"), 4, "none/keep.tif: File not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiffWriter writer(c.format);
        const Written w = write(writer, c.path, c.pixmap);
        EXPECT_EQ(w.code, c.code);
        // dir.file puts the folder in front of the whole text, giving the full path followed by
        // the message. The path must appear as the caller passed it, "keep" and not "keep.tiff".
        EXPECT_NE(w.err.find(dir.file(c.text)), std::string::npos) << w.err;
        EXPECT_EQ(TempFolder::contents(dir.file("keep.tiff")), old_contents);
        // The count also shows that the missing folder "none" was not created.
        EXPECT_EQ(dir.entry_count(), 1);  // no temporary file left behind
    }
    // The same writer writes again once the cause is gone.
    TiffWriter writer(2);
    // The failure must not stick: the next write with the same writer has to report 0 instead of
    // the earlier 6.
    EXPECT_EQ(write(writer, dir.file("keep"), deep.get()).code, 6);
    auto fine = picture(QORPixmap::RGB8);
    EXPECT_EQ(write(writer, dir.file("keep"), fine.get()).code, 0);
    EXPECT_NE(TempFolder::contents(dir.file("keep.tiff")), old_contents);
}

TEST(TiffWrite, EdgeTilesHoldZerosOutsideTheImage) {
    TempFolder dir;
    // At 100 x 100 the image fits into a single 128 x 128 tile, with 28 columns to the right and
    // 28 rows below left over.
    auto pixmap = picture(QORPixmap::RGB8, 100, 100);
    // Format 4 is tiled and uncompressed, so the tile holds the pixel bytes exactly and can be
    // compared without tolerance.
    TiffWriter writer(4);
    const std::string path = dir.file("tile.tif");
    ASSERT_EQ(write(writer, path, pixmap.get()).code, 0);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfTiles(tif), 1u);
    std::vector<unsigned char> tile(size_t(TIFFTileSize(tif)));
    ASSERT_GT(TIFFReadTile(tif, tile.data(), 0, 0, 0, 0), 0);
    TIFFClose(tif);
    const size_t stride = 128 * 3;
    // Row 99 is the last image row. Its 300 bytes start at 99 * 384 = 38016, because rows in the
    // tile are 128 pixels apart, not 100.
    EXPECT_TRUE(std::equal(pixmap->row(99), pixmap->row(99) + 300, tile.begin() + long(99 * stride)));
    // Rows 0 to 99 are checked from column 100 on, rows 100 to 127 over their full width. Only the
    // first sample of each pixel is looked at.
    for (size_t y = 0; y < 128; ++y)
        for (size_t x = (y < 100 ? 100 : 0); x < 128; ++x) ASSERT_EQ(tile[y * stride + x * 3], 0) << x << "," << y;
    int code = -1;
    auto back = read_back(path, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(back->width(), 100);
    EXPECT_EQ(back->height(), 100);
    // The padding must not reach the reader's result, which has the image size and the same
    // pixels.
    EXPECT_EQ(max_difference(*back, *pixmap), 0);
}

TEST(TiffWrite, JpegQualityFromTheScale) {
    // Below 100 the quality is 100 - scale / 2, from there on 5000 / scale, both rounded: 99 gives
    // 50.5 and so 51, 200 gives 25. The result is held within 1 to 100, which is why -20 gives 100
    // and 1e9 gives 1.
    struct Case {
        double scale;
        int quality;
    } cases[] = {{10, 95}, {50, 75}, {0, 100}, {-20, 100}, {99, 51}, {100, 50}, {200, 25}, {5000, 1}, {1e9, 1}};
    for (const Case& c : cases) EXPECT_EQ(TiffWriter::jpeg_quality(c.scale), c.quality) << c.scale;
    // set_jpeg_quality chooses the scale that gives the quality back.
    for (int q = 1; q <= 100; ++q) {
        TiffWriter writer(2);
        writer.set_jpeg_quality(q);
        // The loop covers both branches of the mapping: quality 95 belongs to scale 10, quality 25
        // to scale 200.
        EXPECT_EQ(TiffWriter::jpeg_quality(writer.jpeg_scale()), q);
    }
    // The high-quality format keeps more of a noisy picture than the low one.
    TempFolder dir;
    auto noisy = picture(QORPixmap::RGB8, 64, 64);
    uint32_t x = 1;
    for (size_t i = 0; i < noisy->data_size(); ++i) {
        // A linear congruential generator with a fixed seed gives the same noise in every run;
        // unsigned overflow wraps by definition. The top byte is used because the low bits of such
        // a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        noisy->data()[i] = static_cast<unsigned char>(x >> 24);
    }
    TiffWriter high(2), low(3);
    ASSERT_EQ(write(high, dir.file("hq.tif"), noisy.get()).code, 0);
    ASSERT_EQ(write(low, dir.file("lq.tif"), noisy.get()).code, 0);
    // Noise compresses badly, so file size is a fair measure of the detail kept. The file at
    // quality 95 has to be more than one and a half times as large as the one at 75.
    EXPECT_GT(std::filesystem::file_size(dir.file("hq.tif")), std::filesystem::file_size(dir.file("lq.tif")) * 3 / 2);
}

TEST(TiffWrite, FormatsSettingsStreamsAndRegistry) {
    struct Case {
        const char* name;
        int32_t compression;
        double scale;
        int32_t tile;
    } cases[] = {
        {"Uncompressed TIFF", TiffWriter::NONE, 0, 0},
        {"LZW compressed TIFF", TiffWriter::LZW, 0, 0},
        {"JPEG compressed TIFF (HQ)", TiffWriter::JPEG, 10, 0},
        {"JPEG compressed TIFF (LQ)", TiffWriter::JPEG, 50, 0},
        {"Tiled uncompressed TIFF", TiffWriter::NONE, 0, 128},
        {"Tiled LZW compressed TIFF", TiffWriter::LZW, 0, 128},
        {"Tiled JPEG compressed TIFF (HQ)", TiffWriter::JPEG, 10, 128},
        {"Tiled JPEG compressed TIFF (LQ)", TiffWriter::JPEG, 50, 128},
    };
    QORPixmapWriterDescriptor* d = find_pixmap_writer_descriptor("TiffWriter");
    ASSERT_NE(d, nullptr);
    // Stops the test on a different count, since the loop pairs each registered format with the
    // case of the same index. The other tests pass these same indexes to the TiffWriter
    // constructor.
    ASSERT_EQ(d->format_count(), 8);
    for (int i = 0; i < 8; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(d->format(i)->name().c_str(), c.name);
        // The caller owns the writer that make_writer returns; w below only borrows it.
        std::unique_ptr<QORPixmapWriter> made(d->make_writer(i));
        auto* w = dynamic_cast<TiffWriter*>(made.get());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->compression(), c.compression);
        EXPECT_EQ(w->jpeg_scale(), c.scale);
        EXPECT_EQ(w->tile_size(), c.tile);
        // Both stream forms, text and binary, must bring back all three settings. The scales 0, 10
        // and 50 are exact in a double, so plain equality will do.
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<TiffWriter>(binary, w);
            ASSERT_TRUE(back.object);
            EXPECT_EQ(back.error, 0);
            EXPECT_EQ(back.object->compression(), c.compression);
            EXPECT_EQ(back.object->jpeg_scale(), c.scale);
            EXPECT_EQ(back.object->tile_size(), c.tile);
        }
    }
    // An unknown format number falls back to the settings of format 0: no compression and no
    // tiles.
    const TiffWriter other(42);
    EXPECT_EQ(other.compression(), TiffWriter::NONE);
    EXPECT_EQ(other.tile_size(), 0);
}

TEST(TiffWrite, PeersReadWhatIsWritten) {
    TempFolder dir;
    auto pixmap = picture(QORPixmap::RGB8, 9, 4);
    TiffWriter writer(1);
    const std::string path = dir.file("peer.tif");
    ASSERT_EQ(write(writer, path, pixmap.get()).code, 0);
    if (tifftest::have_tool("tiffinfo")) {
        const std::string info = tifftest::run("tiffinfo " + path + " 2>&1");
        // No resolution was set on this pixmap, so the 60 pixels per inch expected here are its
        // default.
        for (const char* line : {"Compression Scheme: LZW", "Photometric Interpretation: RGB color", "Software: Kuvra",
                                 "Orientation: row 0 top, col 0 lhs", "Resolution: 60, 60 pixels/inch"}) {
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
        }
    } else {
        std::printf("tiffinfo is not installed: tag check through it skipped\n");
    }
    if (tifftest::have_tool("tifftopnm")) {
        // Unlike for tiffinfo, stderr is dropped, as messages mixed into the output would spoil
        // the comparison of raw pixels.
        const std::string ppm = tifftest::run("tifftopnm " + path + " 2>/dev/null");
        const std::string header = "P6\n9 4\n255\n";
        // Has to be an assertion that stops the test: substr below throws if the output is shorter
        // than the header.
        ASSERT_EQ(ppm.substr(0, header.size()), header);
        // After the header a P6 file holds bare RGB bytes, 9 * 4 * 3 = 108 here. Comparing them
        // with the pixmap's data as one block relies on its rows following each other without
        // padding.
        EXPECT_EQ(ppm.substr(header.size()), std::string(reinterpret_cast<char*>(pixmap->data()), pixmap->data_size()));
    } else {
        std::printf("netpbm is not installed: pixel check through it skipped\n");
    }
}

// Grey and alpha is written as grey with associated alpha: libtiff's tools
// take it as such, and our reader reads it back as it was, not premultiplied again.
TEST(TiffWrite, GreyAndAlphaReadsBackHereAndInPeers) {
    TempFolder dir;
    auto pixmap = picture(QORPixmap::GREY_ALPHA8, 9, 4);
    TiffWriter writer(1);
    const std::string path = dir.file("grey_alpha.tif");
    ASSERT_EQ(write(writer, path, pixmap.get()).code, 0);
    // Goes through load instead of read and also reports whether the reader still asks for
    // premultiplication. The lambda returns a value, so it can use EXPECT but not ASSERT, which
    // needs a void function.
    auto read_through_load = [](const std::string& file, bool* premultiplied) {
        auto p = std::make_unique<QORPixmap>(1, 1, QORPixmap::GREY8);
        TiffReader reader{QORString(file.c_str())};
        testing::internal::CaptureStderr();
        reader.load(p.get(), false, 0, false, false);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reader.error_code(), 0) << err;
        *premultiplied = reader.premultiply_needed();
        return p;
    };
    // Starts as true so that the check for false passes only if the reader's answer was stored.
    bool premultiplied = true;
    auto back = read_through_load(path, &premultiplied);
    EXPECT_FALSE(premultiplied);
    EXPECT_EQ(back->type(), QORPixmap::GREY_ALPHA8);
    EXPECT_EQ(max_difference(*back, *pixmap), 0);
    if (tifftest::have_tool("tiffinfo")) {
        const std::string info = tifftest::run("tiffinfo " + path + " 2>&1");
        for (const char* line : {"Photometric Interpretation: min-is-black", "Extra Samples: 1<assoc-alpha>"}) {
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
        }
        // Stderr was merged into the text, so a libtiff warning about the tags would show up here.
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    } else {
        std::printf("tiffinfo is not installed: tag check through it skipped\n");
    }
    if (tifftest::have_tool("tiffcp")) {
        const std::string copy = dir.file("copy.tif");
        const std::string said = tifftest::run("tiffcp -c none " + path + " " + copy + " 2>&1 && echo copied");
        // The word is echoed only if tiffcp succeeds, and the exact match also rejects warnings
        // printed before it.
        EXPECT_EQ(said, "copied\n");
        // The copy was written by tiffcp without compression, so this shows that alpha and pixels
        // survive a rewrite by another program.
        auto copied = read_through_load(copy, &premultiplied);
        EXPECT_FALSE(premultiplied);
        EXPECT_EQ(copied->type(), QORPixmap::GREY_ALPHA8);
        EXPECT_EQ(max_difference(*copied, *pixmap), 0);
    } else {
        std::printf("tiffcp is not installed: copy through it skipped\n");
    }
}

}  // namespace
