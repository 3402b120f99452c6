// Printing a canvas to a PDF printer, checked by reading the file back with
// the poppler tools: the page count and probe pixels of the rendered page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "CanvasPrinter.h"
#include "DisplayGrid.h"
#include "GraphicCanvasPainter.h"
#include "QORColour.h"
#include "QORFont.h"
#include "QORPixmap.h"
#include "Settings.h"
#include "WindowGraphicCanvas.h"

namespace {

// A filled rectangle at its bounds.
struct FilledRect : DisplayGraphic {
    explicit FilledRect(const QORRectangle& r) { bounds() = r; }
    void attached() override {}
    void draw(const QORRectangle&) override {
        if (GraphicCanvasPainter* p = inq_painter()) {
            p->set_colour(QORColour(1.0, 0.0, 0.0));
            p->fill_rectangle_rect(bounds());
        }
    }
};

// A 20 x 20 pure red pixmap with its lower-left at the bounds' corner.
struct RedPixmap : DisplayGraphic {
    RedPixmap() {
        bounds() = QORRectangle(Vector2(100, 40), Vector2(120, 60));
        image.allocate_data();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                unsigned char* q = image.row(y) + 3 * x;
                q[0] = 255, q[1] = 0, q[2] = 0;
            }
    }
    void attached() override {}
    void draw(const QORRectangle&) override {
        if (GraphicCanvasPainter* p = inq_painter()) p->draw_image(100, 40, image, 0);
    }
    QORPixmap image{20, 20, QORPixmap::type_for(3, 8)};
};

// A text centred on the bounds' centre in the font it was given, set through
// the painter's interface.
struct CentredText : DisplayGraphic {
    CentredText(const QORFont& f, const char* t) : font(f), text(t) {
        bounds() = QORRectangle(Vector2(0, 0), Vector2(200, 100));
    }
    void attached() override {}
    void draw(const QORRectangle&) override {
        if (GraphicCanvasPainter* p = inq_painter()) {
            p->set_colour(QORColour(0.0, 0.0, 0.0));
            p->set_font(font);
            p->string_show_centred(Vector2(100, 50), text);
        }
    }
    QORFont font;
    const char* text;
};

// A fill of the whole canvas through a device clip rectangle, then, with the
// clip cleared, a blue square inside the canvas and a red bar reaching above it.
struct ClippedFills : DisplayGraphic {
    ClippedFills() { bounds() = QORRectangle(Vector2(0, 0), Vector2(200, 100)); }
    void attached() override {}
    void draw(const QORRectangle&) override {
        GraphicCanvasPainter* p = inq_painter();
        if (p == nullptr) return;
        p->set_clip_rect(20, 20, 30, 20);
        p->set_colour(QORColour(1.0, 0.0, 0.0));
        p->fill_rectangle_rect(bounds());
        p->clear_clip_rect();
        p->set_colour(QORColour(0.0, 0.0, 1.0));
        p->fill_rectangle_rect(QORRectangle(Vector2(150, 70), Vector2(170, 90)));
        p->set_colour(QORColour(1.0, 0.0, 0.0));
        p->fill_rectangle_rect(QORRectangle(Vector2(100, 95), Vector2(110, 200)));
    }
};

std::string run(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    return out;
}

// A 200 x 100 canvas at scale 1 from the origin, printed on a full A4 page
// (595 x 842 points) rendered at 72 dots per inch: device (x, y) lands at
// (x s, top + (100 - y) s) with s = 595 / 200.
struct CanvasPrint : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/kaldra_print_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        pdf = dir + "/canvas.pdf";
        canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(200, 100)));
        canvas.set_view(0, 0, 1, false);
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }

    bool print() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        return print_canvas(canvas, printer);
    }
    int pages() {
        const std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    QImage page() {
        run("pdftoppm -r 72 -png -f 1 -singlefile '" + pdf + "' '" + dir + "/page'");
        return QImage(QString::fromStdString(dir + "/page.png")).convertToFormat(QImage::Format_RGB32);
    }
    // The rendered pixel at canvas device (x, y).
    QRgb at(const QImage& image, double x, double y) {
        const double s = 595.0 / 200.0, top = (842.0 - 100.0 * s) / 2.0;
        return image.pixel(int(x * s), int(top + (100.0 - y) * s)) & 0xFFFFFF;
    }

    std::string dir, pdf;
    WindowGraphicCanvas canvas;
};

// Within a few levels per channel: the printed image may be recoded lossily.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 &&
           std::abs(qBlue(a) - qBlue(b)) <= 4;
}

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST_F(CanvasPrint, GridAndRectangleFillOnePage) {
    DisplayGrid* grid = canvas.inq_grid();
    grid->set_visible(true);
    grid->set_colours(QORColour(0.0, 0.0, 1.0), QORColour(0.0, 0.0, 1.0));
    grid->update_spacing();
    const double spacing = grid->inq_effective_spacing().x;
    canvas.add_graphic(new FilledRect(QORRectangle(Vector2(20, 20), Vector2(50, 40))));
    ASSERT_TRUE(print());
    EXPECT_EQ(pages(), 1);
    const QImage image = page();
    ASSERT_EQ(image.size(), QSize(595, 842));
    EXPECT_EQ(at(image, 35, 30), kRed);
    EXPECT_EQ(at(image, 90, 30), kWhite);
    // A grid column, away from the rectangle.
    EXPECT_EQ(at(image, spacing + 0.3, 80), kBlue);
    // Nothing is printed beyond the canvas.
    EXPECT_EQ(image.pixel(300, 20) & 0xFFFFFF, kWhite);
    EXPECT_FALSE(canvas.is_printing());
}

// A clip rectangle on a printed page clips in the page's own units, and
// clearing it puts back the printer's clip to the canvas.
TEST_F(CanvasPrint, ClipRectanglesClipThePrintedPage) {
    canvas.add_graphic(new ClippedFills);
    ASSERT_TRUE(print());
    const QImage image = page();
    ASSERT_EQ(image.size(), QSize(595, 842));
    EXPECT_EQ(at(image, 35, 30), kRed);
    EXPECT_EQ(at(image, 90, 30), kWhite);
    EXPECT_EQ(at(image, 10, 10), kWhite);
    EXPECT_EQ(at(image, 160, 80), kBlue);
    EXPECT_EQ(at(image, 105, 98), kRed);
    EXPECT_EQ(at(image, 105, 120), kWhite) << "the canvas's clip is back";
}

TEST_F(CanvasPrint, ImageBytesFollowTheSwapSetting) {
    struct Case {
        const char* keep_order;
        QRgb printed;
    };
    const Case cases[] = {{"false", kRed}, {"true", kBlue}};
    canvas.add_graphic(new RedPixmap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep_order);
        ScopedDefault swap("*.SwapColourForImagePrinting", c.keep_order);
        ASSERT_TRUE(print());
        const QRgb printed = at(page(), 110, 50);
        EXPECT_TRUE(near(printed, c.printed)) << std::hex << printed;
    }
}

TEST_F(CanvasPrint, CanvasWithoutAreaOrUnwritablePrinterPrintsNothing) {
    struct Case {
        double w, h;
        const char* file;
    };
    const Case cases[] = {
        {0, 100, nullptr}, {200, 0, nullptr}, {200, 100, "/nonexistent/folder/canvas.pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 1000 + c.h);
        canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(c.w, c.h)));
        if (c.file) pdf = c.file;
        EXPECT_FALSE(print());
        EXPECT_FALSE(canvas.is_printing());
        EXPECT_EQ(access(pdf.c_str(), F_OK), -1);
    }
}

}  // namespace

// The printing painter draws text in the font set through the painter's
// interface, centred where the canvas puts it: a 36-point face inks far more
// of the page than the 9-point one, both around the canvas's (100, 50).
TEST_F(CanvasPrint, TextIsPrintedInTheFontSetOnThePainter) {
    int inked[2] = {0, 0};
    for (int big = 0; big < 2; ++big) {
        SCOPED_TRACE(big);
        canvas.clear_graphics();
        canvas.add_graphic(new CentredText(QORFont(1, big ? 36 : 9), "HH"));
        ASSERT_TRUE(print());
        const QImage image = page();
        ASSERT_EQ(image.size(), QSize(595, 842));
        double sx = 0, sy = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++inked[big];
                    sx += x;
                    sy += y;
                }
        ASSERT_GT(inked[big], 0);
        const double s = 595.0 / 200.0, top = (842.0 - 100.0 * s) / 2.0;
        EXPECT_NEAR(sx / inked[big], 100 * s, 6 * s);
        EXPECT_NEAR(sy / inked[big], top + 50 * s, 6 * s);
    }
    EXPECT_GT(inked[1], 8 * inked[0]);
}
