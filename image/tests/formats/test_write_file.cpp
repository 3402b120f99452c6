// QORPixmap::write_file: the writer chosen by the name, the compression by the
// option, and a result that says whether the file was written.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "QORPixmapRegistry.h"
#include "TempFolder.h"

namespace {

// Looks both writers up by their registered names; the two are needed together because the cases
// write TIFF as well as Targa files.
bool writers_present() {
    return find_pixmap_writer_descriptor("TiffWriter") != nullptr &&
           find_pixmap_writer_descriptor("TargaWriter") != nullptr;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: here that
// must be the test body itself.
#define REQUIRE_WRITERS()                                                     \
    if (!writers_present()) GTEST_SKIP() << "the TIFF and Targa writers are not linked"

// The bytes run 1, 14, 27 and so on, modulo 256. As 13 is odd, 256 bytes in a row all differ, so
// shifted or swapped samples show up in a comparison.
QORPixmap patterned_rgb(int w, int h) {
    QORPixmap p(w, h, QORPixmap::RGB8);
    for (size_t i = 0; i < p.data_size(); ++i) p.data()[i] = static_cast<unsigned char>(i * 13 + 1);
    return p;
}

// The Compression tag of a TIFF file, or -1 when it is not one.
int tiff_compression(const std::string& path) {
    // Callers also pass Targa files, which libtiff refuses with a message. The handler is global
    // to the process, so it stays off after this call.
    TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return -1;
    uint16_t c = 0;
    // The defaulted getter gives COMPRESSION_NONE when the tag is absent, where the plain one
    // would leave c at 0.
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &c);
    TIFFClose(t);
    return c;
}

TEST(WriteFile, WriterAndCompressionFromNameAndOption) {
    REQUIRE_WRITERS();
    struct Case {
        const char* leaf;
        const char* written;  // the name the writer gives the file
        // 0 stands for no compression, 1 for LZW and 3 for JPEG; 7 shows that another number falls
        // back to LZW. The Targa rows expect the same file whatever the option.
        int option;
        double quality;
        int compression;  // of the TIFF written; 0 for a Targa file
        bool lossless;
    } cases[] = {
        {"none.tif", "none.tif", 0, 0, COMPRESSION_NONE, true},
        {"lzw.tif", "lzw.tif", 1, 0, COMPRESSION_LZW, true},
        {"other.tif", "other.tif", 7, 0, COMPRESSION_LZW, true},
        {"jpeg.tif", "jpeg.tif", 3, 75, COMPRESSION_JPEG, false},
        {"jpeg_default.tiff", "jpeg_default.tiff", 3, 0, COMPRESSION_JPEG, false},
        {"lower.tga", "lower.tga", 0, 0, 0, true},
        {"upper.TGA", "upper.tga", 3, 50, 0, true},
    };
    TempFolder dir;
    const QORPixmap source = patterned_rgb(17, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        // A fresh copy for each case keeps source untouched as the reference for the comparison
        // below.
        QORPixmap p(source);
        ASSERT_TRUE(p.write_file(dir.file(c.leaf).c_str(), c.option, c.quality, 1));
        const std::string path = dir.file(c.written);
        const std::string bytes = TempFolder::contents(path);
        // 18 bytes is the length of a Targa header; the check also makes bytes[2] valid to read.
        ASSERT_GT(bytes.size(), 18u);
        if (c.compression == 0) {
            EXPECT_EQ(bytes[2], 2);  // uncompressed true-colour Targa
            EXPECT_EQ(tiff_compression(path), -1);
        } else {
            EXPECT_EQ(tiff_compression(path), c.compression);
        }
        std::unique_ptr<QORPixmap> back(new QORPixmap(QORString(path.c_str())));
        ASSERT_TRUE(back && back->is_loaded());
        EXPECT_EQ(back->width(), 17);
        EXPECT_EQ(back->height(), 9);
        // Sizes are compared first so that memcmp stays inside both buffers. A lossless case of
        // another size fails below, while JPEG cases are checked for dimensions only.
        if (c.lossless && back->data_size() == source.data_size()) {
            EXPECT_EQ(0, std::memcmp(back->data(), source.data(), source.data_size()));
        } else if (c.lossless) {
            ADD_FAILURE() << "read back with another layout";
        }
    }
}

TEST(WriteFile, TiffinfoAgreesOnTheCompression) {
    REQUIRE_WRITERS();
    if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "tiffinfo is not installed";
    TempFolder dir;
    QORPixmap p = patterned_rgb(8, 4);
    const std::string path = dir.file("lzw.tif");
    ASSERT_TRUE(p.write_file(path.c_str(), 1, 0, 0));
    const std::string report = dir.file("info.txt");
    ASSERT_EQ(std::system(("tiffinfo '" + path + "' >'" + report + "' 2>&1").c_str()), 0);
    EXPECT_NE(TempFolder::contents(report).find("Compression Scheme: LZW"), std::string::npos);
}

// A loader that never produces pixels.
class FailingLoader : public QORPixmapLoader {
public:
    // Leaves the pixmap untouched, so a write that needs the pixels has nothing to work on.
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

TEST(WriteFile, FailuresAreReportedAndLeaveTheOldFile) {
    REQUIRE_WRITERS();
    TempFolder dir;
    const std::string existing = dir.write("kept.tif", "old contents");
    QORPixmap rgb = patterned_rgb(4, 4);
    QORPixmap deep(4, 4, QORPixmap::RGB16);
    // Every 16-bit sample becomes 0x4040, whatever the byte order.
    std::memset(deep.data(), 0x40, deep.data_size());
    QORPixmap unloadable(new FailingLoader, true, nullptr, 0, false, false);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(rgb.write_file(dir.file("missing/folder/a.tif").c_str(), 0, 0, 0));
    EXPECT_FALSE(rgb.write_file(dir.file("missing/a.tga").c_str(), 0, 0, 0));
    // JPEG holds no 16-bit samples: refused, and the file on disk stays.
    EXPECT_FALSE(deep.write_file(existing.c_str(), 3, 90, 0));
    EXPECT_FALSE(unloadable.write_file(dir.file("never.tif").c_str(), 0, 0, 0));
    EXPECT_FALSE(rgb.write_file(nullptr, 0, 0, 0));
    EXPECT_FALSE(rgb.write_file("", 0, 0, 0));
    testing::internal::GetCapturedStderr();

    // Must come before the successful write below, which replaces this text with a TIFF.
    EXPECT_EQ(TempFolder::contents(existing), "old contents");
    EXPECT_FALSE(std::ifstream(dir.file("never.tif")).good());
    // The same pixmap still writes where it can.
    EXPECT_TRUE(rgb.write_file(existing.c_str(), 0, 0, 0));
    EXPECT_EQ(tiff_compression(existing), COMPRESSION_NONE);
}

}  // namespace

namespace {

TEST(WriteFile, QualityReachesTheJpegCompression) {
    REQUIRE_WRITERS();
    TempFolder dir;
    QORPixmap p(64, 64, QORPixmap::RGB8);
    // Takes bits 13 to 20 of the product: samples 0, 1 and 2 become 0, 187 and 119. Such noisy
    // pixels compress badly, so the JPEG size depends strongly on the quality.
    for (size_t i = 0; i < p.data_size(); ++i) p.data()[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    const std::string low = dir.file("low.tif");
    const std::string high = dir.file("high.tif");
    ASSERT_TRUE(p.write_file(low.c_str(), 3, 5, 0));
    ASSERT_TRUE(p.write_file(high.c_str(), 3, 100, 0));
    // Strictly less: equal sizes would mean that the quality never reached the encoder.
    EXPECT_LT(TempFolder::contents(low).size(), TempFolder::contents(high).size());
}

}  // namespace
