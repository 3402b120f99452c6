/*
 * Checks an OpenGL painter through the state it exposes, such as path points, buffer capacity,
 * font and blending, and through the pixels it leaves in an off-screen bitmap. Most tests share a
 * fixture that makes the bitmap current, paints it white and leaves black as the drawing colour,
 * so later ink counts measure only what the test drew. Tests that need another size or origin set
 * up their own target, and the last one runs with no OpenGL at all. Pixels are read back only
 * after the drawing calls, and a test that draws twice repaints the white ground in between.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "GLTestSupport.h"
#include "GraphicCanvasOpenGLPainter_WIN32.h"
#include "QORFont.h"
#include "QORString.h"

namespace {

// The OpenGL painter of a white 64 x 64 off-screen bitmap.
struct PainterFixture : testing::Test {
    // A skip or a failed ASSERT here returns from SetUp, and GoogleTest then leaves the test body
    // out, so the bodies use bitmap and p without checking them. The context has to be current
    // before the first fill reaches OpenGL.
    void SetUp() override {
        std::string why;
        if (!mesa_offscreen_driver(&why)) GTEST_SKIP() << "no off-screen OpenGL: " << why;
        bitmap = std::make_unique<OffScreenBitmap>(64, 64, 1.0, 0.0, 0.0, true);
        ASSERT_NE(bitmap->delegate(), nullptr);
        bitmap->make_current();
        p = dynamic_cast<GraphicCanvasOpenGLPainter_WIN32*>(bitmap->inq_painter());
        ASSERT_NE(p, nullptr);
        p->set_colour(1, 1, 1);
        p->device_fill_rectangle(0, 0, 64, 64);
        p->set_colour(0, 0, 0);
    }
    // Takes ownership of the raw pixmap that read_back returns.
    std::unique_ptr<QORPixmap> pixels() { return std::unique_ptr<QORPixmap>(bitmap->read_back(QORPixmap::RGBA8)); }

    std::unique_ptr<OffScreenBitmap> bitmap;
    // Borrowed from bitmap and not deleted here.
    GraphicCanvasOpenGLPainter_WIN32* p = nullptr;
};

TEST_F(PainterFixture, CurvesAndArcsFlattenIntoPoints) {
    p->device_move_to(10, 10);
    p->device_curve_to(10, 30, 30, 30, 30, 10);
    // Index 0 is the move and the curve adds 17 points, t = 0 to 1 in sixteenths, so point 1
    // repeats the start. Point 9 is t = 8/16, where y = (10 + 3*30 + 3*30 + 10) / 8 = 25.
    EXPECT_EQ(p->last_point_index(), 17);
    EXPECT_EQ(p->point(1), (GraphicCanvasOpenGLPainter_WIN32::Point{10, 10, 0}));
    EXPECT_EQ(p->point(17), (GraphicCanvasOpenGLPainter_WIN32::Point{30, 10, 0}));
    EXPECT_DOUBLE_EQ(p->point(9)[1], 25.0);  // t = 1/2

    struct Arc {
        double a0, a1;
        int points;
    };
    // The counts fit steps of 6 degrees with the start angle given again after the move: 0 and 6
    // make 2 points, 0 to 360 makes 61, and a falling range adds none. The first arc runs while
    // the curve above is still pending, so its index of 2 also shows that an arc begins a new
    // path.
    for (const Arc& a : {Arc{0, 10, 2}, Arc{10, 0, 0}, Arc{0, 360, 61}}) {
        SCOPED_TRACE(a.a1);
        p->arc(32, 32, 10, a.a0, a.a1);
        EXPECT_EQ(p->last_point_index(), a.points);
        // The arc always moves to its start.
        const GraphicCanvasOpenGLPainter_WIN32::Point& start = p->point(0);
        EXPECT_NEAR(start[0], 32 + 10 * std::cos(a.a0 * M_PI / 180), 1e-9);
        EXPECT_NEAR(start[1], 32 + 10 * std::sin(a.a0 * M_PI / 180), 1e-9);
        if (a.points == 2) {
            EXPECT_NEAR(p->point(2)[1], 32 + 10 * std::sin(6 * M_PI / 180), 1e-9);
        }
        p->stroke_path();
    }
}

TEST_F(PainterFixture, GrowingThePointBufferKeepsEarlierPoints) {
    EXPECT_EQ(p->capacity(), 1024);
    p->device_move_to(0, 0);
    for (int i = 1; i <= 1500; ++i) p->device_line_to(i % 64, i / 64);
    // 1501 points outgrow 1024, and one step of 512 gives 1536. Point 1000 was stored before the
    // growth and must survive it as (40, 15); point 1500 was stored after it.
    EXPECT_EQ(p->capacity(), 1536);
    EXPECT_EQ(p->last_point_index(), 1500);
    EXPECT_EQ(p->point(1000)[0], 1000 % 64);
    EXPECT_EQ(p->point(1000)[1], 1000 / 64);
    EXPECT_EQ(p->point(1500)[0], 1500 % 64);
    p->stroke_path();
    // A curve that would not fit grows the buffer first.
    for (int i = 0; i < 1530; ++i) p->device_line_to(1, 1);
    // The 1530 lines still fit in 1536, but the 17 points of a curve do not, so the buffer grows
    // by another 512 to 2048.
    p->device_curve_to(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(p->capacity(), 2048);
    EXPECT_EQ(p->point(p->last_point_index())[0], 5);
}

TEST_F(PainterFixture, LongPathsAreStrokedAndOnePointFillsNothing) {
    // A closed square of 5000 points: stroked, so its inside stays white.
    p->device_move_to(10, 10);
    for (int i = 1; i <= 5000; ++i) {
        const double t = i / 5000.0 * 4;
        // t runs from just above 0 to 4 and its whole part picks the side. The last point has t =
        // 4, which the clamp keeps on side 3 with f = 1, closing the square at (10, 10); i = 1250
        // gives t = 1, the corner (54, 10).
        const int side = std::min(3, int(t));
        const double f = t - side;
        const double x = side == 0 ? 10 + 44 * f : side == 1 ? 54 : side == 2 ? 54 - 44 * f : 10;
        const double y = side == 0 ? 10 : side == 1 ? 10 + 44 * f : side == 2 ? 54 : 54 - 44 * f;
        p->device_line_to(x, y);
    }
    p->fill_path();
    EXPECT_EQ(p->last_point_index(), 0);
    // One point after the start: nothing drawn, the start moves there.
    p->device_move_to(20, 20);
    p->device_line_to(40, 40);
    p->fill_path();
    EXPECT_EQ(p->last_point_index(), 0);
    EXPECT_EQ(p->point(0)[0], 40);
    auto out = pixels();
    EXPECT_TRUE(near(device_pixel(*out, 32, 32), {255, 255, 255}));
    // (30, 30) lies on the line from (20, 20) to (40, 40), so it would be black had the two-point
    // path been drawn.
    EXPECT_TRUE(near(device_pixel(*out, 30, 30), {255, 255, 255}));
    EXPECT_TRUE(near(device_pixel(*out, 32, 10), {0, 0, 0}));
    EXPECT_TRUE(near(device_pixel(*out, 10, 32), {0, 0, 0}));
}

TEST(OpenGLPainterFill, SelfIntersectingPolygonFillsLikeAnOddEvenReference) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // A zigzag of 160 nearly horizontal edges across the square, then one of
    // 160 nearly vertical edges back: 25,600 crossings spread over the whole
    // square in one fill (more than a ring of 16,384 combined vertices), each
    // edge cut into 12 points: 3,840 points in all. Odd-even fills a
    // checkerboard.
    constexpr int kSize = 640, kEdges = 160, kCuts = 12;
    std::vector<QPointF> corners;
    for (int i = 0; i <= kEdges; ++i)  // left and right by turns, going up
        corners.emplace_back(i % 2 ? kSize - 10.3 : 10.7, 10.0 + (kSize - 20.0) * i / kEdges + 0.37);
    for (int i = 0; i <= kEdges; ++i)  // top and bottom by turns, going left
        corners.emplace_back(kSize - 12.0 - (kSize - 24.0) * i / kEdges + 0.21, i % 2 ? 12.6 : kSize - 12.4);
    std::vector<QPointF> at;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The modulo joins the last corner to the first. Each edge gives its start and 11 inner
        // points but not its end, which the next edge supplies, so no point is doubled.
        const QPointF a = corners[i], b = corners[(i + 1) % corners.size()];
        for (int k = 0; k < kCuts; ++k) at.push_back(a + (b - a) * (double(k) / kCuts));
    }
    std::size_t combined = 0;
    auto out = render(true, [&](GraphicCanvasPainter& painter) {
        auto& p = dynamic_cast<GraphicCanvasOpenGLPainter_WIN32&>(painter);
        p.set_colour(0, 0, 0);
        p.device_move_to(at[0].x(), at[0].y());
        for (std::size_t i = 1; i < at.size(); ++i) p.device_line_to(at[i].x(), at[i].y());
        p.close_path();
        p.fill_path_even_odd();
        // Read after the fill, since the fill is what makes the combined vertices.
        combined = p.combined_vertices();
    }, QORPixmap::RGBA8, kSize);
    ASSERT_TRUE(out);
    EXPECT_GT(combined, 16384u);

    // The same polygon through the painter's projection, which maps
    // (-0.5, w + 0.5) onto the w pixels.
    QImage ref(kSize, kSize, QImage::Format_RGB32);
    ref.fill(Qt::white);
    {
        QPainter q(&ref);
        q.setRenderHint(QPainter::Antialiasing, false);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addPolygon(QPolygonF(QList<QPointF>(at.begin(), at.end())));
        path.closeSubpath();
        const double k = double(kSize) / (kSize + 1);
        // With k = 640/641, x = -0.5 lands on 0 and x = 640.5 on 640. The negative y scale turns
        // the picture over, because QImage rows run downwards while the painter's y runs upwards:
        // y = -0.5 lands on 640.
        q.setTransform(QTransform(k, 0, 0, -k, 0.5 * k, kSize - 0.5 * k));
        q.fillPath(path, Qt::black);
    }
    int want = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) want += qGray(ref.pixel(x, y)) < 128;
    const int got = ink(*out);
    // Guards the comparison below: a nearly empty reference would make a match meaningless. Totals
    // are compared with a 1% tolerance rather than pixel by pixel, as two rasterisers may settle
    // edge pixels differently.
    ASSERT_GT(want, kSize * kSize / 4);
    EXPECT_NEAR(got, want, want * 0.01) << "reference " << want;
    // KALDRA_TEST_OUTPUT must be a string literal macro, since it is joined to the file name at
    // compile time.
    to_image(*out).save(KALDRA_TEST_OUTPUT "/offscreen_gl_crossings.png");
    ref.save(KALDRA_TEST_OUTPUT "/offscreen_gl_crossings_reference.png");
}

TEST_F(PainterFixture, TextBeforeAnyFontUsesTheDefaultFace) {
    p->string_show(4, 20, "Text");
    auto out = pixels();
    EXPECT_GT(ink(*out, 0, 16, 64, 36), 10);
    EXPECT_EQ(p->inq_font().face_number(), 0);
    EXPECT_DOUBLE_EQ(p->inq_font().point_size(), 9.0);
    // A bigger font makes the lists again: more ink.
    const int small = ink(*out);
    // Wipes the small text, which would otherwise count towards the ink of the large one.
    p->set_colour(1, 1, 1);
    p->device_fill_rectangle(0, 0, 64, 64);
    p->set_colour(0, 0, 0);
    p->set_font(QORFont(0, 18.0));
    p->string_show(4, 20, "Text");
    EXPECT_GT(ink(*pixels()), small * 2);
}

TEST(OpenGLPainterText, TextAtAPointLeftOfTheViewStillLands) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // Origin (100, 100): world (96, 110) maps to canvas (-4, 10), outside.
    OffScreenBitmap bitmap(64, 64, 1.0, 100.0, 100.0, true);
    bitmap.make_current();
    GraphicCanvasPainter* p = bitmap.inq_painter();
    ASSERT_NE(p, nullptr);
    p->set_colour(1, 1, 1);
    p->device_fill_rectangle(0, 0, 64, 64);
    p->set_colour(0, 0, 0);
    p->string_show(96, 110, "WWW");
    std::unique_ptr<QORPixmap> out(bitmap.read_back(QORPixmap::RGBA8));
    ASSERT_TRUE(out);
    // The text starts 4 pixels left of the bitmap, so ink here comes from the part that reaches
    // into view. The two empty bands below and above hold it to its proper height.
    EXPECT_GT(ink(*out, 0, 8, 30, 24), 10);
    EXPECT_EQ(ink(*out, 0, 30, 64, 64), 0);
    EXPECT_EQ(ink(*out, 0, 0, 64, 8), 0);
}

TEST_F(PainterFixture, OnlyEightBitPixmapsAreDrawn) {
    struct Case {
        uint32_t type;
        bool drawn;
    };
    const Case cases[] = {{QORPixmap::RGB16, false}, {QORPixmap::GREY_ALPHA16, false},
                          {QORPixmap::GREY8, true}, {QORPixmap::GREY_ALPHA8, true}, {QORPixmap::RGBA8, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        p->set_colour(1, 1, 1);
        p->device_fill_rectangle(0, 0, 64, 64);
        QORPixmap image(8, 8, k.type);
        std::memset(image.data(), 0, std::size_t(image.bytes_per_row()) * 8);
        // The zeroed bytes are black but have alpha 0 where there is an alpha channel. Setting the
        // last byte of each pixel to 255 makes these images opaque black.
        if (k.type == QORPixmap::GREY_ALPHA8)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) image.row(y)[x * 2 + 1] = 255;
        if (k.type == QORPixmap::RGBA8)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) image.row(y)[x * 4 + 3] = 255;
        p->draw_image(10, 10, image, 1);
        auto out = pixels();
        // An 8 x 8 black image gives exactly 64 dark pixels in its own square, and the same total
        // over the whole bitmap shows that nothing landed outside it.
        EXPECT_EQ(ink(*out, 10, 10, 18, 18) == 64, k.drawn);
        EXPECT_EQ(ink(*out), k.drawn ? 64 : 0);
    }
}

TEST_F(PainterFixture, BlendingPushesAndPopsAndLineWidthReadsBack) {
    p->set_line_width(3);
    float w = 0;
    p->inq_line_width(w);
    EXPECT_FLOAT_EQ(w, 3);
    p->end_blend();  // without a begin: nothing to pop
    p->begin_blend(0.25);
    EXPECT_TRUE(p->blending());
    p->end_blend();
    EXPECT_FALSE(p->blending());
    const GLFunctions* gl = p->gl();
    ASSERT_NE(gl, nullptr);
    // Asks OpenGL itself, so the painter's flag and the real blend state are both checked.
    // GetError would also report an error left by the unmatched end_blend above.
    EXPECT_FALSE(gl->IsEnabled(GL_BLEND));
    EXPECT_EQ(gl->GetError(), GLenum(GL_NO_ERROR));
}

TEST(OpenGLPainterNoContext, DrawingWithoutAContextDoesNothing) {
    // Needs neither a driver nor a canvas, so it is not skipped where OpenGL is missing. The
    // drawing calls pass simply by returning.
    GraphicCanvasOpenGLPainter_WIN32 p(nullptr);
    p.set_gl(nullptr);
    p.set_colour(1, 0, 0);
    p.device_fill_rectangle(0, 0, 10, 10);
    p.device_move_to(0, 0);
    p.device_line_to(5, 5);
    p.device_line_to(5, 0);
    p.fill_path();
    p.string_show(0, 0, "x");
    QORPixmap image(4, 4, QORPixmap::RGB8);
    p.draw_image(0, 0, image, 0);
    p.begin_blend(0.5);
    p.end_blend();
    p.set_clip_rect(0, 0, 1, 1);
    p.clear_clip_rect();
    p.clear();
    float w = 0;
    p.set_line_width(2);
    p.inq_line_width(w);
    // The width is kept by the painter itself, so it reads back without OpenGL, and the path still
    // restarts at index 0 after the fill.
    EXPECT_FLOAT_EQ(w, 2);
    EXPECT_EQ(p.last_point_index(), 0);
}

}  // namespace
