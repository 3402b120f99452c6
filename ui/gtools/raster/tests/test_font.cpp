// Canvas fonts: the face table, equality across constructors, the height kept
// from the first measurement, and widths of the pinned faces at 96 dpi (node
// sizes and the layouts stored in scenes follow these numbers).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <string>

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

}  // namespace
