// The side file beside an image: its keywords set the pixmap's geometry and the
// reader's processing, and its errors are reported and skipped line by line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "TempFolder.h"

namespace {

// read_side_file is all these tests need of a reader.
class SideFileReader : public QORPixmapReader {
public:
    // Left empty because the tests call read_side_file() directly and no pixels are involved.
    void read(QORPixmap*, bool) override {}
};

// What one side file left behind: geometry and no_noise from the pixmap, premultiplying and gamma
// from the reader, and the text printed. Values are copied out because pixmap and reader end with
// read_with().
struct SideFileResult {
    double dpi;
    double aspect;
    Vector2 origin;
    bool no_noise;
    bool premultiply;
    bool gamma_given;
    double gamma;
    std::string printed;
};

// The side file "img.ali" holding text, read for "img.tif" into a pixmap that
// starts at dpi 60, aspect 1, origin (7, 7).
SideFileResult read_with(const std::string& text) {
    TempFolder dir;
    dir.write("img.ali", text);
    QORPixmap pixmap(2, 2, QORPixmap::GREY8);
    // Distinct starting values let a test tell a refused entry from an accepted one: a refused DPI
    // leaves 60 behind.
    pixmap.set_dpi_and_aspect(60.0, 1.0);
    pixmap.set_origin(Vector2(7.0, 7.0));
    SideFileReader reader;
    // Side file reports go to standard output, unlike a failed load's message, which the load
    // tests capture from standard error.
    testing::internal::CaptureStdout();
    reader.read_side_file(QORString(dir.file("img.tif").c_str()), &pixmap);
    std::string printed = testing::internal::GetCapturedStdout();
    // The report names the side file; keep only what follows its name.
    const std::string name = dir.file("img.ali");
    // Replaces the temporary path, which differs between runs, by "F" so that reports compare as
    // fixed text. The loop ends because each pass removes one occurrence and "F" can't contain the
    // name.
    for (size_t at; (at = printed.find(name)) != std::string::npos;) printed.replace(at, name.size(), "F");
    // Aggregate initialisation: the order here must follow the fields of SideFileResult.
    return {pixmap.dpi(), pixmap.pixel_aspect_ratio(), pixmap.origin(), pixmap.no_noise(),
            reader.premultiply_needed(), reader.gamma_given(), reader.gamma(), printed};
}

// One side file text and the state expected after it. The gamma column counts only where
// gamma_given is true.
struct Case {
    const char* text;
    double dpi;
    double aspect;
    double ox;
    double oy;
    bool no_noise;
    bool premultiply;
    bool gamma_given;
    double gamma;
    const char* printed;
};

TEST(SideFile, KeywordsAndReportsTable) {
    // Rules the rows pin down: keywords ignore case, and '=' must be followed by a blank, so
    // "DPI=72" is refused. A bad line keeps the old value and reading goes on: after "Colour = 1"
    // the PAR of 2 still applies. Numbers have no exponent, so "1e3" sets 1 and leaves "e3" to be
    // taken as a keyword. Negative numbers suit Origin but not PAR.
    const Case cases[] = {
        {"dpi = 120\n", 120, 1, 7, 7, false, false, false, 1, ""},
        {"PAR= 0.9\n", 60, 0.9, 7, 7, false, false, false, 1, ""},
        {"DPI= 72.000\nPAR= 1.000000\nOrigin= -6.0000000, -4.5000000\nGamma = 2.2\nNoNoise\n", 72, 1, -6,
         -4.5, true, false, true, 2.2, ""},
        {"premultiplyneeded", 60, 1, 7, 7, false, true, false, 1, ""},
        {"Origin= 3, 5", 60, 1, 3, 5, false, false, false, 1, ""},
        {"Origin = 3 5\n", 60, 1, 7, 7, false, false, false, 1, "Error reading F line    1: Missing ','.\n"},
        {"Origin=3, 5\nDPI = 90\n", 90, 1, 7, 7, false, false, false, 1,
         "Error reading F line    1: Missing '='.\n"},
        {"Origin= 3, x\n", 60, 1, 7, 7, false, false, false, 1,
         "Error reading F line    1: Failed to read value.\n"},
        {"Colour = 1\nPAR = 2\n", 60, 2, 7, 7, false, false, false, 1,
         "Error reading F line    1: Unknown keyword 'Colour'.\n"},
        {"DPI = abc\n", 60, 1, 7, 7, false, false, false, 1, "Error reading F line    1: Error reading value.\n"},
        {"DPI=72\n", 60, 1, 7, 7, false, false, false, 1, "Error reading F line    1: Missing '='.\n"},
        {"DPI = .5\nPAR = -6.25\n", 0.5, 1, 7, 7, false, false, false, 1,
         "Error reading F line    2: Error reading value.\n"},
        {"Origin = -6.25, .5", 60, 1, -6.25, 0.5, false, false, false, 1, ""},
        {"DPI = 1e3\n", 1, 1, 7, 7, false, false, false, 1,
         "Error reading F line    1: Unknown keyword 'e3'.\n"},
        // What the tile stores write: a comment line and three entries, no final newline.
        {"# Version= 1\nDPI= 72.000\nPAR= 1.000000\nOrigin= -320.0000000, -240.0000000", 72, 1, -320, -240,
         false, false, false, 1, ""},
        {"Gamma = x\n", 60, 1, 7, 7, false, false, false, 1, "Error reading F line    1: Error reading value.\n"},
        // A resolution or aspect ratio of 0 would make the extent infinite.
        {"DPI = 0\nPAR = 0\n", 60, 1, 7, 7, false, false, false, 1,
         "Error reading F line    1: Error reading value.\nError reading F line    2: Error reading value.\n"},
        {"", 60, 1, 7, 7, false, false, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SideFileResult r = read_with(c.text);
        EXPECT_DOUBLE_EQ(r.dpi, c.dpi);
        EXPECT_DOUBLE_EQ(r.aspect, c.aspect);
        EXPECT_DOUBLE_EQ(r.origin.x, c.ox);
        EXPECT_DOUBLE_EQ(r.origin.y, c.oy);
        EXPECT_EQ(r.no_noise, c.no_noise);
        EXPECT_EQ(r.premultiply, c.premultiply);
        EXPECT_EQ(r.gamma_given, c.gamma_given);
        // Without a Gamma entry the reader's value is left unchecked.
        if (c.gamma_given) {
            EXPECT_DOUBLE_EQ(r.gamma, c.gamma);
        }
        EXPECT_EQ(r.printed, c.printed);
    }
}

TEST(SideFile, HugeNumberIsRefusedNotInfinite) {
    // 400 nines exceed the largest double, about 1.8e308, so a plain conversion would give
    // infinity. The entry is refused, dpi stays 60 and the PAR on the next line is still read.
    const SideFileResult r = read_with("DPI = " + std::string(400, '9') + "\nPAR = 2\n");
    EXPECT_DOUBLE_EQ(r.dpi, 60.0);
    EXPECT_DOUBLE_EQ(r.aspect, 2.0);
    EXPECT_NE(r.printed.find("Error reading value"), std::string::npos);
}

TEST(SideFile, NamedAfterTheImageWithoutItsExtension) {
    TempFolder dir;
    dir.write("scene.ali", "DPI = 30\n");
    // A decoy: 40 would show that ".ali" had been appended to the full image name, whereas 30
    // shows that it replaces the extension.
    dir.write("scene.mtif.ali", "DPI = 40\n");
    QORPixmap pixmap(1, 1, QORPixmap::GREY8);
    SideFileReader reader;
    reader.read_side_file(QORString(dir.file("scene.mtif").c_str()), &pixmap);
    EXPECT_DOUBLE_EQ(pixmap.dpi(), 30.0);
}

TEST(SideFile, MissingOrNotARegularFileChangesNothing) {
    TempFolder dir;
    // A FIFO of the side file's name must not block the reader.
    ASSERT_EQ(::mkfifo(dir.file("pipe.ali").c_str(), 0600), 0);
    // A folder exists under the right name but isn't a regular file, so it must be passed over
    // like the FIFO.
    ASSERT_EQ(::mkdir(dir.file("folder.ali").c_str(), 0700), 0);
    // Three ways to have no usable side file: nothing there, a FIFO and a folder.
    for (const char* image : {"absent.tif", "pipe.tif", "folder.tif"}) {
        SCOPED_TRACE(image);
        QORPixmap pixmap(1, 1, QORPixmap::GREY8);
        pixmap.set_dpi_and_aspect(50.0, 1.5);
        SideFileReader reader;
        testing::internal::CaptureStdout();
        reader.read_side_file(QORString(dir.file(image).c_str()), &pixmap);
        // Having no side file is normal, so nothing is reported.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_DOUBLE_EQ(pixmap.dpi(), 50.0);
        EXPECT_DOUBLE_EQ(pixmap.pixel_aspect_ratio(), 1.5);
        EXPECT_FALSE(reader.premultiply_needed());
    }
}

}  // namespace
