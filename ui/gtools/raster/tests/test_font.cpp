// Canvas fonts: the face table, equality across constructors, the height kept
// from the first measurement, and widths of the pinned faces at 96 dpi (node
// sizes and the layouts stored in scenes follow these numbers), and the font
// of a painter as its interface keeps it, seen through the recording painter.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <string>
#include <vector>

#include "CanvasRedrawQueue.h"
#include "QORFont.h"
#include "TestCanvas.h"

namespace {

TEST(QORFont, FaceTableWithItsFallback) {
    EXPECT_STREQ(QORFont(0, 9).face_name(), "Arial");
    EXPECT_STREQ(QORFont(7, 9).face_name(), "Times New Roman Bold Italic");
    EXPECT_STREQ(QORFont(12, 9).face_name(), "Courier New");
    EXPECT_STREQ(QORFont(8, 9).face_name(), QORFont(12, 9).face_name());
    testing::internal::CaptureStderr();
    QORFont unknown(13, 9);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(unknown.face_name(), "MS Sans Serif");
    EXPECT_NE(err.find("Unknown font requested - defaulting to MS Sans Serif."), std::string::npos);
    QORFont negative(-1, 9);
    EXPECT_STREQ(negative.face_name(), "MS Sans Serif");
}

TEST(QORFont, FacesMapOntoThePinnedLiberationFiles) {
    const struct {
        int face;
        const char* family;
        bool bold, italic;
    } cases[] = {
        {0, "Liberation Sans", false, false}, {3, "Liberation Sans", true, true},
        {5, "Liberation Serif", true, false}, {10, "Liberation Mono", false, true},
        {13, "Liberation Sans", false, false},
    };
    testing::internal::CaptureStderr();
    for (const auto& k : cases) {
        const QFontInfo info(QORFont(k.face, 9).qfont());
        EXPECT_EQ(info.family().toStdString(), k.family) << k.face;
        EXPECT_EQ(info.bold(), k.bold) << k.face;
        EXPECT_EQ(info.italic(), k.italic) << k.face;
    }
    testing::internal::GetCapturedStderr();
}

TEST(QORFont, EqualFaceAndSizeAreEqualWhateverTheConstructor) {
    const QORFont a(0, 9), b(9.0), c(QORFont(0, 4.5), 2);
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(a.equals(c));
    EXPECT_FALSE(a.equals(QORFont(1, 9)));
    EXPECT_FALSE(a.equals(QORFont(0, 10)));
    EXPECT_EQ(QORFont(QORFont(4, 9), 2).point_size(), 18);
}

TEST(QORFont, WidthsAndHeightsOfThePinnedFaces) {
    TestCanvas canvas;
    const struct {
        int face;
        double points;
        const char* text;
        double width, height;
    } cases[] = {
        {0, 9, "Kaldra", 36, 14},
        {0, 9, "Scene Graph", 72, 14},
        {1, 12, "Node", 41, 17},
        {4, 9, "Exposure", 45, 14},
        {8, 10, "mmmm", 32, 15},
    };
    for (const auto& k : cases) {
        const QORFont f(k.face, k.points);
        EXPECT_EQ(f.inq_string_width(k.text, &canvas), k.width) << k.text;
        EXPECT_EQ(f.inq_height(&canvas), k.height) << k.text;
    }
}

TEST(QORFont, MeasuringAWidthFixesTheHeight) {
    TestCanvas canvas;
    const QORFont f(0, 9);
    f.inq_string_width("x", nullptr);
    const double h = f.inq_height(&canvas);
    EXPECT_GT(h, 0);
    const QORFont twice(f, 2);
    EXPECT_GT(twice.inq_height(nullptr), h);  // its own measurement
    EXPECT_EQ(f.inq_string_rect("ab", &canvas),
              QORRectangle(Vector2(0, 0), Vector2(f.inq_string_width("ab", &canvas), h)));
}

using Calls = std::vector<std::string>;

// A painter starts with the default face at 9 points; a different font is
// taken up at the next text, an equal one (whichever way it is made or
// selected) changes nothing, and selecting a font on the canvas reaches its
// painter through the same interface.
TEST(PainterFont, SetFontKeepsACopyAndMarksOnlyAChange) {
    TestCanvas canvas;
    GraphicCanvasPainter& p = *canvas.inq_painter();
    EXPECT_TRUE(p.inq_font().equals(QORFont(0, 9)));
    std::vector<std::string>& calls = canvas.painter().calls;
    p.string_show(1, 2, "a");
    {
        QORFont bold(1, 12);
        p.set_font(bold);
    }  // the painter holds its own copy
    EXPECT_TRUE(p.inq_font().equals(QORFont(1, 12)));
    p.string_show(1, 2, "b");
    p.set_font(QORFont(QORFont(1, 6), 2));
    p.string_show(1, 2, "c");
    QORFont(4, 9).select(&canvas);
    p.string_show(1, 2, "d");
    QORFont(4, 9).select(&canvas);
    p.string_show(1, 2, "e");
    EXPECT_EQ(calls, (Calls{"text 1 2 a", "font Arial Bold 12", "text 1 2 b", "text 1 2 c", "font Times New Roman 9",
                            "text 1 2 d", "text 1 2 e"}));
    CanvasRedrawQueue::instance().flush();
}

// Centred text: moved left by half its width and down by half the font's
// height, both in world units at the canvas's scale; empty text draws nothing.
TEST(PainterFont, CentredTextAndFontHeightInWorldUnits) {
    const struct {
        double scale;
        const char* text;
        Calls calls;
        double height;
    } cases[] = {
        {1, "Kaldra", {"text 82 43 Kaldra"}, 14},
        {2, "Kaldra", {"text 91 46.5 Kaldra"}, 7},
        {0.5, "Scene Graph", {"text 28 36 Scene Graph"}, 28},
        {2, "", {}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + c.text);
        TestCanvas canvas;
        canvas.set_view(0, 0, c.scale, false);
        GraphicCanvasPainter& p = *canvas.inq_painter();
        p.string_show_centred(Vector2(100, 50), c.text);
        EXPECT_EQ(canvas.painter().calls, c.calls);
        EXPECT_DOUBLE_EQ(p.inq_font_height(), c.height);
        CanvasRedrawQueue::instance().flush();
    }
}

}  // namespace
