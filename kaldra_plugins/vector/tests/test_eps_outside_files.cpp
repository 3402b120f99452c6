// EPS files written by other programs import with no error report into a
// level, and the level rendered at 72 dpi matches Ghostscript's rendering of
// the same file within anti-aliasing tolerance (Ghostscript is the outside
// reference only; the tests skip without it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "EpsImporter.h"
#include "PaintTable.h"
#include "QORPixmap.h"
#include "QORStringSet.h"
#include "TempFolder.h"
#include "VectorTestSupport.h"

// After the headers whose names Qt's keyword macros would change.
#include <QImage>

namespace {

using namespace vector_test;

struct Box {
    int llx = 0, lly = 0, urx = 0, ury = 0;
};

bool bounding_box(const std::string& path, Box& b) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("%%BoundingBox:", 0) == 0)
            return std::sscanf(line.c_str() + 14, "%d %d %d %d", &b.llx, &b.lly, &b.urx, &b.ury) == 4;
    return false;
}

bool have_ghostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

// A pixel composed over white.
struct Rgb {
    double r, g, b;
};
Rgb over_white(double r, double g, double b, double a) { return {r + (1 - a), g + (1 - a), b + (1 - a)}; }

// The file imported into a level and rendered at 72 dpi into its bounding
// box; the pixmap covers the drawn area, which is set.
void render_eps(const std::string& path, const Box& box, std::unique_ptr<QORPixmap>& out, BoundIntRect& area) {
    const QORStringSet set(path.c_str());
    CNodeVector node(set, QORString("outside"));
    CNodeVectorOp op(&node);
    CDataVector vector;
    CDataImage image;
    image.set_transform(1, false, false, 0, Matrix44(),
                        BoundIntRect(IntRect(IntVector2(box.llx, box.lly), IntVector2(box.urx, box.ury), 0)));
    VectorImageConverter converter(&op);
    converter.convert_request_data_from(vector, image);
    op.prepare(node, vector.frame(), vector);
    converter.convert_immediate_data_to(vector, image);
    area = image.region();
    converter.convert_generated_data_to(vector, image, nullptr);
    if (image.image() != nullptr) out.reset(new QORPixmap(*image.image()));
}

// A program on a 110 x 110 page, imported and rendered.
struct Drawing {
    std::unique_ptr<QORPixmap> ours;
    BoundIntRect area;
    Drawing(const std::string& path, const std::string& program) {
        std::ofstream(path) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 110 110\n" << program << "\n";
        render_eps(path, Box{0, 0, 110, 110}, ours, area);
    }
    // The pixel at a point of the page (rows run top down); null off the drawn area.
    const unsigned char* pixel(int px, int py) const {
        if (ours == nullptr) return nullptr;
        const int x = px - area.rect().min_x(), y = area.rect().max_y() - 1 - py;
        return x >= 0 && y >= 0 && x < ours->width() && y < ours->height() ? ours->row(y) + x * 4 : nullptr;
    }
    int alpha(int px, int py) const {
        const unsigned char* p = pixel(px, py);
        return p != nullptr ? p[3] : 0;
    }
};

// Paths stroked and nothing else draw their bands: the level finds every
// one of a stroke's beads on its curve again.
TEST(EpsStrokes, StrokedPathsAreDrawn) {
    const struct {
        const char* what;
        const char* program;
        int on_x, on_y;    // on the band
        int off_x, off_y;  // well off it
    } cases[] = {
        {"open line", "newpath 10 10 moveto 100 100 lineto 10 setlinewidth stroke", 55, 55, 80, 30},
        {"closed triangle", "newpath 20 20 moveto 100 20 lineto 100 100 lineto closepath 6 setlinewidth stroke", 60, 20,
         80, 40},
        {"outline over its fill", "0 0 1 setrgbcolor 20 20 moveto 100 20 lineto 100 100 lineto closepath fill "
         "0 setgray 20 20 moveto 100 20 lineto 100 100 lineto closepath 6 setlinewidth stroke", 60, 18, 10, 60},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing d(dir.path + "/stroke.eps", c.program);
        ASSERT_FALSE(d.area.is_empty());
        ASSERT_NE(d.ours, nullptr);
        EXPECT_EQ(d.alpha(c.on_x, c.on_y), 255) << "on the band";
        EXPECT_EQ(d.alpha(c.off_x, c.off_y), 0) << "off the band";
    }
}

// The clip where it is exact: a fill or stroke outside it is left out, and
// a rectangle that holds the whole clip is drawn as the clip's shape.
TEST(EpsClips, ClippedPaintingAsTheLevelCanDrawIt) {
    const std::string circle = "newpath 55 55 40 0 360 arc clip newpath ";
    const std::string corner = "newpath 0 0 moveto 50 0 lineto 50 50 lineto 0 50 lineto closepath clip newpath ";
    const struct {
        const char* what;
        std::string program;
        int paints;
        int in_x, in_y, out_x, out_y;  // drawn, and not drawn (0 0 0 0: no picture checked)
    } cases[] = {
        {"rectangle under a round clip", circle + "0 0 moveto 110 0 lineto 110 110 lineto 0 110 lineto closepath fill",
         1, 55, 55, 8, 8},
        {"fill outside the clip", corner + "60 60 moveto 100 60 lineto 100 100 lineto closepath fill", 0, 0, 0, 0, 0},
        {"stroke outside the clip", corner + "60 60 moveto 100 100 lineto 4 setlinewidth stroke", 0, 0, 0, 0, 0},
        {"fill inside the clip", corner + "10 10 moveto 40 10 lineto 25 40 lineto closepath fill", 1, 25, 20, 45, 45},
        {"rectangle cutting a round clip", circle + "0 0 moveto 55 0 lineto 55 110 lineto 0 110 lineto closepath fill", 1,
         30, 55, 5, 55},
        {"shape cut by a rectangular clip", corner + "10 10 moveto 90 10 lineto 50 90 lineto closepath fill", 1, 25, 20,
         70, 15},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path + "/clip.eps";
        const Drawing d(path, c.program);
        FrameSet curves;
        PaintTable table;
        PaintFrame paint(&table);
        EXPECT_EQ(eps_import_message(path.c_str(), curves, paint), "");
        EXPECT_EQ(paint.count(), c.paints);
        if (c.in_x == 0) continue;
        ASSERT_NE(d.ours, nullptr);
        EXPECT_EQ(d.alpha(c.in_x, c.in_y), 255) << "inside";
        EXPECT_EQ(d.alpha(c.out_x, c.out_y), 0) << "outside";
    }
}

// What is painted later lies on top of what was painted before it.
TEST(EpsPaintOrder, LaterPaintingLiesOnTop) {
    const std::string red = "1 0 0 setrgbcolor newpath 10 10 moveto 70 10 lineto 70 70 lineto 10 70 lineto closepath fill ";
    const struct {
        const char* what;
        std::string program;
    } cases[] = {
        {"fill over a fill", red + "0 0 1 setrgbcolor newpath 40 40 moveto 100 40 lineto 100 100 lineto 40 100 lineto "
                                   "closepath fill"},
        {"fill in a clip over a fill", red + "gsave newpath 70 70 30 0 360 arc clip 0 0 1 setrgbcolor newpath 0 0 moveto "
                                             "110 0 lineto 110 110 lineto 0 110 lineto closepath fill grestore"},
        {"stroke over a fill", red + "0 0 1 setrgbcolor newpath 0 55 moveto 110 55 lineto 10 setlinewidth stroke"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing d(dir.path + "/order.eps", c.program);
        // At (55, 55), inside both: the later one's blue.
        const unsigned char* p = d.pixel(55, 55);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(int(p[0]), 0) << "red";
        EXPECT_EQ(int(p[2]), 255) << "blue";
    }
}

TEST(EpsOutsideFiles, ImportAndMatchGhostscript) {
    if (!have_ghostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    // The fraction of pixels each may have off by more than a quarter. Levels
    // draw no raster image and cut clips only by rectangles: the file with an
    // image holds a looser bound.
    // A file with a command is written by it in the test's folder: text set by
    // groff in the standard fonts, which the interpreter finds on the machine,
    // boxed as its whole page (the page Ghostscript draws).
    const struct {
        const char* name;
        double off;
        const char* make;
    } files[] = {{"gnuplot.eps", 0.005, nullptr}, {"graphviz.eps", 0.02, nullptr}, {"groff.eps", 0.01, nullptr},
                 {"cairo.eps", 0.02, nullptr},    {"pdftops.eps", 0.04, nullptr},
                 {"groff-text.eps", 0.02,
                  "groff -Tps -P-pa7 " EPS_FIXTURES "/text.ms > text.ps && { echo '%!PS-Adobe-3.0 EPSF-3.0'; "
                  "echo '%%BoundingBox: 0 0 210 298'; tail -n +2 text.ps; } > groff-text.eps"}};
    TempFolder dir;
    for (const auto& file : files) {
        const char* name = file.name;
        SCOPED_TRACE(name);
        const std::string path = (file.make ? dir.path : std::string(EPS_FIXTURES)) + "/" + name;
        if (file.make && std::system(("cd " + dir.path + " && (" + file.make + ") 2>/dev/null").c_str()) != 0) {
            std::printf("| %s | skipped: groff is not installed |\n", name);
            continue;
        }
        Box box;
        ASSERT_TRUE(bounding_box(path, box));
        {
            FrameSet curves;
            PaintTable table;
            PaintFrame paint(&table);
            EXPECT_EQ(eps_import_message(path.c_str(), curves, paint), "");
        }
        std::unique_ptr<QORPixmap> rendered;
        BoundIntRect area;
        render_eps(path, box, rendered, area);
        ASSERT_NE(rendered, nullptr);
        // The rendered area starts where the drawing does: place it in the box.
        QORPixmap& ours = *rendered;
        const std::string png = dir.path + "/" + name + ".png";
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngalpha -r72 "
                                    "-dGraphicsAlphaBits=4 -sOutputFile=" + png + " " + path;
        ASSERT_EQ(std::system(command.c_str()), 0);
        QImage theirs(QString::fromStdString(png));
        ASSERT_FALSE(theirs.isNull());
        // Ghostscript's page is the box, unless the file sets a page size of
        // its own (groff does): then it is that page, from the origin. Ours
        // is the drawn area inside it.
        const bool cropped = theirs.width() == box.urx - box.llx && theirs.height() == box.ury - box.lly;
        const int dx = area.rect().min_x() - (cropped ? box.llx : 0);
        const int dy = (cropped ? box.ury : theirs.height()) - area.rect().max_y();
        QImage shifted(theirs.width(), theirs.height(), QImage::Format_ARGB32);
        shifted.fill(Qt::transparent);
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const int tx = x + dx, ty = y + dy;
                if (tx < 0 || ty < 0 || tx >= shifted.width() || ty >= shifted.height()) continue;
                const unsigned char* p = ours.row(y) + x * 4;
                const double a = p[3] / 255.0;
                shifted.setPixelColor(tx, ty, a > 0 ? QColor::fromRgbF(float(p[0] / 255.0 / a), float(p[1] / 255.0 / a),
                                                                        float(p[2] / 255.0 / a), float(a))
                                                    : QColor(Qt::transparent));
            }
        if (const char* keep = std::getenv("EPS_COMPARE_KEEP")) {
            shifted.save(QString::fromStdString(std::string(keep) + "/" + name + ".ours.png"));
            theirs.save(QString::fromStdString(std::string(keep) + "/" + name + ".gs.png"));
        }
        // Compare the two pages pixel for pixel.
        long off = 0;
        double sum = 0;
        for (int y = 0; y < theirs.height(); ++y)
            for (int x = 0; x < theirs.width(); ++x) {
                const QColor a = shifted.pixelColor(x, y), b = theirs.pixelColor(x, y);
                const Rgb pa = over_white(a.redF() * a.alphaF(), a.greenF() * a.alphaF(), a.blueF() * a.alphaF(), a.alphaF());
                const Rgb pb = over_white(b.redF() * b.alphaF(), b.greenF() * b.alphaF(), b.blueF() * b.alphaF(), b.alphaF());
                const double d = std::fmax(std::fabs(pa.r - pb.r), std::fmax(std::fabs(pa.g - pb.g), std::fabs(pa.b - pb.b)));
                sum += d;
                if (d > 0.25) ++off;
            }
        const double n = double(theirs.width()) * theirs.height();
        std::printf("| %s | %dx%d | %.2f%% | %.4f |\n", name, theirs.width(), theirs.height(), 100.0 * off / n, sum / n);
        EXPECT_LT(off / n, file.off) << "pixels off by more than a quarter";
    }
}

}  // namespace
