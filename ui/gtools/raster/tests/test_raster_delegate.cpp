/*
 * Runs the raster delegate and its painter on in-memory images and checks pixels, presented
 * rectangles and counters. Most tests follow one cycle: is_ready() opens a redraw, the painter
 * draws into the back image, or into the overlay once set_drawing(true) is called, and show_rect()
 * ends the redraw by passing the result to a recording screen. The back image keeps its pixels
 * from one redraw to the next, so tests that draw repeatedly wipe it themselves. Painter
 * coordinates run upwards while QImage rows run downwards, so pixel reads and expected screen
 * rectangles are flipped by the image height.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CanvasScreen.h"
#include "DGTypes.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "PixmapDGImage.h"
#include "QORFont.h"
#include "QORPixmap.h"
#include "QORString.h"
#include "Rectangle.h"
#include "TestCanvas.h"

namespace {

// Takes the place of the window. It notes each presented rectangle and copies just that part, so a
// test can tell what reached the screen from what was only drawn on a surface.
struct RecordingScreen : CanvasScreen {
    std::vector<QRect> shown;
    QImage screen;
    void present(const QImage& surface, const QRect& r) override {
        shown.push_back(r);
        // A new QImage starts with undefined pixels, so read the screen only where something has
        // been presented since the last change of size.
        if (screen.size() != surface.size()) screen = QImage(surface.size(), surface.format());
        QPainter p(&screen);
        // Source mode replaces the pixels, alpha included, where the default mode would blend them
        // with what was shown before.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), surface, r);
    }
};

// A 100 x 80 canvas whose delegate draws into images.
struct Raster : ::testing::Test {
    // The delegate receives pointers to the canvas and the screen, so both are declared before it:
    // they are built first and destroyed last.
    TestCanvas canvas{100, 80};
    RecordingScreen screen;
    GraphicCanvasGDIDelegate_WIN32 delegate{&canvas, &screen};
    GraphicCanvasGDIPainter_WIN32& painter() {
        return *static_cast<GraphicCanvasGDIPainter_WIN32*>(delegate.inq_painter(false));
    }
    // The pixel at device (x, y), y up.
    QRgb at(const QImage& image, int x, int y) { return image.pixel(x, image.height() - 1 - y) & 0xFFFFFF; }
    // Counts pixels that differ from pure white, so faint antialiased edges count too and the
    // ground must be white beforehand. The mask drops the alpha byte.
    int ink(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
};

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWhite = 0xFFFFFF;

TEST(RasterFormat, SurfaceFormatsGiveTheEngineCodes) {
    struct Case {
        QImage::Format format;
        bool ok;
        int type, layout, bits, channels, bytes, red_shift, green_shift, blue_shift;
    };
    // RGB16 holds green in six bits, 5 to 10, yet five bits per channel are reported; a green
    // shift of 6 then picks the upper five of them. RGB555 has five real bits, hence 5. RGB32 and
    // ARGB32 are 0xAARRGGBB words, whose bytes lie as B, G, R, A on a little-endian machine.
    const Case cases[] = {
        {QImage::Format_RGB16, true, DG_RGB565_5, 2, 5, 3, 2, 11, 6, 0},
        {QImage::Format_RGB555, true, DG_RGB555, 2, 5, 3, 2, 10, 5, 0},
        {QImage::Format_RGBA8888, true, DG_RGBA8, 1, 8, 4, 4, 0, 0, 0},
        {QImage::Format_RGB32, true, DG_BGRA8, 3, 8, 4, 4, 0, 0, 0},
        {QImage::Format_ARGB32, true, DG_BGRA8, 3, 8, 4, 4, 0, 0, 0},
        {QImage::Format_RGB888, true, DG_RGB8, 0, 8, 3, 3, 0, 0, 0},
        {QImage::Format_BGR888, true, DG_BGR8, 2, 8, 3, 3, 0, 0, 0},
        {QImage::Format_Indexed8, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {QImage::Format_Grayscale8, false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        DGImageRecord r;
        ASSERT_EQ(GraphicCanvasGDIDelegate_WIN32::describe_format(c.format, r), c.ok);
        // For a refused format only the return value counts; the zeros in its row are never
        // compared.
        if (!c.ok) continue;
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.layout, c.layout);
        EXPECT_EQ(r.bits_per_channel, c.bits);
        EXPECT_EQ(r.channels, c.channels);
        EXPECT_EQ(r.bytes_per_pixel, c.bytes);
        EXPECT_EQ(r.red_shift, c.red_shift);
        EXPECT_EQ(r.green_shift, c.green_shift);
        EXPECT_EQ(r.blue_shift, c.blue_shift);
    }
}

// A failure is not remembered: two calls of is_ready() give two surface builds. The test has its
// own delegate because the format is chosen in the constructor.
TEST(RasterFormat, EightBitDisplayFailsAndIsTriedAgainOnEachRedraw) {
    TestCanvas canvas(40, 30);
    RecordingScreen screen;
    GraphicCanvasGDIDelegate_WIN32 delegate(&canvas, &screen, QImage::Format_Indexed8);
    EXPECT_FALSE(delegate.is_ready());
    EXPECT_FALSE(delegate.is_ready());
    EXPECT_EQ(delegate.surface_builds(), 2);
    EXPECT_FALSE(delegate.get_dc());
}

TEST_F(Raster, FillRulesOfASelfIntersectingStar) {
    // The points are joined by skipping a corner each time, so the edges cross and run twice
    // around the middle. At (50, 40) the winding number is 2: non-zero fills it, even-odd leaves
    // it open. At (50, 65), inside the top tip, it is 1 and both rules fill.
    const double star[5][2] = {{50, 75}, {79, 10}, {5, 52}, {95, 52}, {21, 10}};
    for (bool even_odd : {false, true}) {
        SCOPED_TRACE(even_odd);
        ASSERT_TRUE(delegate.is_ready());
        painter().set_colour(0, 0, 0);
        painter().device_move_to(star[0][0], star[0][1]);
        for (int i = 1; i < 5; ++i) painter().device_line_to(star[i][0], star[i][1]);
        // Adds the fifth edge, from (21, 10) back to (50, 75).
        painter().close_path();
        if (even_odd) painter().fill_path_even_odd();
        else painter().fill_path();
        delegate.show_rect(QORRectangle());
        EXPECT_EQ(at(delegate.back(), 50, 40), even_odd ? kWhite : kBlack);
        EXPECT_EQ(at(delegate.back(), 50, 65), kBlack);  // a point of the star is filled either way
        // Without this wipe the black centre of the first pass would still be there when the
        // even-odd pass expects white.
        delegate.back().fill(Qt::white);
    }
}

TEST_F(Raster, DiscSymbolCoversAFewPixels) {
    ASSERT_TRUE(delegate.is_ready());
    painter().set_colour(0, 0, 0);
    painter().draw_symbol(50, 40, 'b');
    delegate.show_rect(QORRectangle());
    // A range leaves room for differences in rasterising: 16 pixels are the area of a disc about
    // 4.5 pixels across.
    const int n = ink(delegate.back());
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 16);
    EXPECT_EQ(at(delegate.back(), 50, 40), kBlack);
}

TEST_F(Raster, TextIsUprightWithItsInkAboveTheGivenPoint) {
    ASSERT_TRUE(delegate.is_ready());
    painter().set_colour(0, 0, 0);
    painter().string_show(10, 20, QORString("T"));
    delegate.show_rect(QORRectangle());
    const QImage& b = delegate.back();
    // Both start outside the rows 0 to 79, so the first ink pixel sets them both. If top is still
    // -1 there was no ink, which is asserted before the rows are used for reading pixels.
    int top = -1, bottom = 1000;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (at(b, x, y) != kWhite) {
                top = std::max(top, y);
                bottom = std::min(bottom, y);
            }
    ASSERT_GE(top, 0);
    EXPECT_GE(bottom, 20);
    // 14 is the pixel height that the font tests measure for the default face at 9 points.
    EXPECT_LE(top, 20 + 14);
    // A "T" has its bar at the top: the top row holds more ink than the bottom one.
    int top_ink = 0, bottom_ink = 0;
    for (int x = 0; x < 100; ++x) {
        top_ink += at(b, x, top) != kWhite;
        bottom_ink += at(b, x, bottom) != kWhite;
    }
    EXPECT_GT(top_ink, bottom_ink);
}

// The back image is read without show_rect(), so it must be the text call itself that puts the
// waiting line down. Column 60 lies well to the right of the "x" at 10 and sees only the line.
TEST_F(Raster, PendingLinesAreDrawnBeforeText) {
    ASSERT_TRUE(delegate.is_ready());
    painter().set_colour(0, 0, 0);
    painter().device_move_to(0, 5);
    painter().device_line_to(99, 5);
    painter().string_show(10, 40, QORString("x"));
    int rows = 0;
    for (int y = 0; y < 80; ++y) rows += at(delegate.back(), 60, y) == kBlack;
    EXPECT_EQ(rows, 1);
    // Height 5 is the border between pixel rows 4 and 5, and the line takes the lower one.
    EXPECT_EQ(at(delegate.back(), 60, 4), kBlack);
}

// The painter skips a colour it already has, but that memory must end with the QPainter it was set
// on. A newly opened one does not have the old pen, so skipping there would draw in the wrong
// colour. Counts are compared with earlier readings because opening a painter may add to them.
TEST_F(Raster, UnchangedColourMakesNoPenUntilANewPainterIsOpened) {
    ASSERT_TRUE(delegate.is_ready());
    painter().set_colour(1, 0, 0);
    const int made = painter().pens_made();
    painter().set_colour(1, 0, 0);
    EXPECT_EQ(painter().pens_made(), made);
    const int opened = delegate.dcs_opened();
    ASSERT_TRUE(delegate.lock());  // ends the painter
    ASSERT_TRUE(delegate.get_dc());
    EXPECT_EQ(delegate.dcs_opened(), opened + 1);
    painter().set_colour(1, 0, 0);
    EXPECT_EQ(painter().pens_made(), made + 1);
}

TEST_F(Raster, ClipLimitsPathsAndPixmaps) {
    ASSERT_TRUE(delegate.is_ready());
    painter().set_colour(0, 0, 0);
    // The arguments are a corner and a size, so pixels 10 to 29 are open both ways, and (15, 35)
    // lies above them.
    painter().set_clip_rect(10, 10, 20, 20);
    painter().device_fill_rectangle(0, 0, 100, 80);
    EXPECT_EQ(at(delegate.back(), 15, 15), kBlack);
    EXPECT_EQ(at(delegate.back(), 5, 15), kWhite);
    EXPECT_EQ(at(delegate.back(), 15, 35), kWhite);

    QORPixmap red(30, 30, QORPixmap::type_for(3, 8));
    ASSERT_TRUE(red.allocate_data());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            unsigned char* p = red.row(y) + 3 * x;
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    // A new clip replaces the old one. The two do not overlap, so if they were intersected nothing
    // would be drawn at (55, 15).
    painter().set_clip_rect(50, 10, 10, 10);
    // The pixmap covers x 45 to 74 and y 5 to 34. Both (47, 15) and (55, 25) lie inside it, so
    // only the clip can keep them white.
    painter().draw_image(45, 5, red, 0);
    delegate.show_rect(QORRectangle());
    EXPECT_EQ(at(delegate.back(), 55, 15), 0xFF0000u);
    EXPECT_EQ(at(delegate.back(), 47, 15), kWhite);
    EXPECT_EQ(at(delegate.back(), 55, 25), kWhite);
}

TEST_F(Raster, PixmapLandsWithItsLowerLeftAtThePoint) {
    ASSERT_TRUE(delegate.is_ready());
    QORPixmap dot(2, 2, QORPixmap::type_for(3, 8));
    ASSERT_TRUE(dot.allocate_data());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            unsigned char* p = dot.row(y) + 3 * x;
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    // Two by two pixels from (20, 30) fill columns 20 and 21 and rows 30 and 31. Checking rows 29
    // and 32 as well catches a vertical flip that is off by one.
    painter().draw_image(20, 30, dot, 1);
    EXPECT_EQ(at(delegate.back(), 20, 30), 0x0000FFu);
    EXPECT_EQ(at(delegate.back(), 21, 31), 0x0000FFu);
    EXPECT_EQ(at(delegate.back(), 20, 32), kWhite);
    EXPECT_EQ(at(delegate.back(), 20, 29), kWhite);
}

// A blended pixmap is laid over with its alpha scaled by the factor, keeping
// its colour: half of it over white.
TEST_F(Raster, BlendedPixmapKeepsItsColourOverWhite) {
    ASSERT_TRUE(delegate.is_ready());
    // Samples are those of one pixel, repeated over the pixmap. Half of a 0 over white's 255 gives
    // 127.5, hence 128 with a tolerance of 1, while a channel at 255 stays there.
    const struct {
        uint32_t type;
        std::vector<unsigned char> samples;
        int r, g, b;
    } cases[] = {
        {QORPixmap::RGB8, {255, 0, 0}, 255, 128, 128},
        {QORPixmap::RGB8, {0, 0, 255}, 128, 128, 255},
        {QORPixmap::RGBA8, {0, 255, 0, 255}, 128, 255, 128},
        {QORPixmap::GREY8, {0}, 128, 128, 128},
    };
    for (const auto& c : cases) {
        // The first sample is added because two rows share the type RGB8.
        SCOPED_TRACE(c.type * 1000 + c.samples[0]);
        QORPixmap dot(2, 2, c.type);
        ASSERT_TRUE(dot.allocate_data());
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 2 * int(c.samples.size()); ++i) dot.row(y)[i] = c.samples[size_t(i) % c.samples.size()];
        // Paints the ground white again, since the next blend would otherwise mix with the result
        // of the last.
        painter().set_colour(1, 1, 1);
        painter().device_fill_rectangle(0, 0, 100, 80);
        painter().begin_blend(0.5);
        painter().draw_image(20, 30, dot, 1);
        painter().end_blend();
        const QRgb got = at(delegate.back(), 21, 31);
        EXPECT_NEAR(qRed(got), c.r, 1) << std::hex << got;
        EXPECT_NEAR(qGreen(got), c.g, 1) << std::hex << got;
        EXPECT_NEAR(qBlue(got), c.b, 1) << std::hex << got;
    }
}

// 16-bit pixmaps come to the screen and to the printer as their 8-bit
// pictures, whatever their layout.
TEST_F(Raster, SixteenBitPixmapsAreShownAndPrinted) {
    ASSERT_TRUE(delegate.is_ready());
    // The 8-bit picture keeps the high byte of each sample: 0x40FF must give 0x40, where rounding
    // to the nearest level (16639 / 257 = 64.7) would give 0x41.
    const struct {
        uint32_t type;
        std::vector<unsigned> samples;  // of every pixel, 16-bit
        QRgb want;
    } cases[] = {
        {QORPixmap::RGB16, {0, 0, 0xFFFF}, 0x0000FFu},
        {QORPixmap::RGBA16, {0, 0x80FF, 0, 0xFFFF}, 0x008000u},
        {QORPixmap::GREY16, {0x40FF}, 0x404040u},
        {QORPixmap::GREY_ALPHA16, {0x40FF, 0xFFFF}, 0x404040u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QORPixmap dot(2, 2, c.type);
        ASSERT_TRUE(dot.allocate_data());
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 2 * int(c.samples.size()); ++i)
                reinterpret_cast<uint16_t*>(dot.row(y))[i] = static_cast<uint16_t>(c.samples[size_t(i) % c.samples.size()]);
        painter().draw_image(20, 30, dot, 0);
        EXPECT_EQ(at(delegate.back(), 20, 30), c.want);
        EXPECT_EQ(at(delegate.back(), 21, 31), c.want);

        // The page is read from the top down without a flip: (10, 12) in the print call is pixel
        // (10, 12) of the image.
        QImage page(40, 40, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter printer(&page);
        // The delegate's painter is not the canvas's own here: it is told too.
        canvas.begin_printing(&printer);
        painter().set_print_context(&printer);
        painter().draw_image(10, 12, dot, 0);
        // The context is taken back before the QPainter ends, so the painter keeps no pointer to
        // it and the next row draws on the back image again.
        painter().set_print_context(nullptr);
        canvas.end_printing();
        printer.end();
        EXPECT_EQ(page.pixel(10, 12) & 0xFFFFFF, c.want);
        EXPECT_EQ(page.pixel(11, 13) & 0xFFFFFF, c.want);
    }
}

// A scaled 8-bit pixmap laid over the surface is resampled straight into it:
// the clipped surface must come out as from the picture drawn at full size
// into a clear pixmap and then laid over.
TEST_F(Raster, ScaledPixmapLaidOverMatchesThePictureDrawnThenLaidOver) {
    QORPixmap src(40, 30, QORPixmap::RGBA8);
    ASSERT_TRUE(src.allocate_data());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            unsigned char* p = src.row(y) + 4 * x;
            // Alpha cycles through clear, opaque and in-between values. Taking each colour modulo
            // a + 1 keeps it no larger than its alpha, as premultiplied samples must be: at (1, 1)
            // alpha is 20 and red is 38 % 21 = 17.
            const int a = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 255 : (x * 13 + y * 7) & 0xFF;
            p[0] = static_cast<unsigned char>((x * 37 + y) % (a + 1));
            p[1] = static_cast<unsigned char>((y * 53 + x) % (a + 1));
            p[2] = static_cast<unsigned char>((x * y) % (a + 1));
            p[3] = static_cast<unsigned char>(a);
        }
    // From the 40 x 30 source these cover halving, tripling, an uneven reduction and doubling, at
    // fractional positions. The second hangs over the left and top edges, the fourth over the
    // right and bottom.
    const struct {
        double x, y, w, h;
    } cases[] = {{10.5, 7.25, 20, 15}, {-13.5, 50, 120, 90}, {2.75, 3.5, 14.75, 11}, {60, -4.5, 80, 60}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.w << "x" << k.h);
        QImage drawn[2];
        // Pass 0 resamples straight into the surface, pass 1 takes the long way through a
        // full-size pixmap.
        for (int reference = 0; reference < 2; ++reference) {
            ASSERT_TRUE(delegate.is_ready());
            // The clip set further down outlasts the pass, and the background fill has to reach
            // the whole surface.
            painter().clear_clip_rect();
            painter().set_colour(0.25, 0.5, 0.75);
            painter().device_fill_rectangle(0, 0, 100, 80);
            painter().set_clip_rect(5, 4, 70, 60);
            if (reference) {
                QORPixmap picture(100, 80, QORPixmap::RGBA8);
                ASSERT_TRUE(picture.allocate_data());
                // The picture must start fully transparent, or leftover memory would be laid over
                // the surface around the scaled source.
                std::memset(picture.data(), 0, static_cast<size_t>(picture.bytes_per_row()) * 80);
                PixmapDGImage from(&src), into(&picture);
                from.drawIn(k.x, k.y, k.w, k.h, into.bitmap());
                painter().draw_image(0, 0, picture, 1);
            } else {
                painter().draw_image_scaled(k.x, k.y, k.w, k.h, src, 1);
            }
            delegate.show_rect(QORRectangle());
            // QImage shares its pixels until one side is written to, so this copy keeps its pass
            // while the next one draws.
            drawn[reference] = delegate.back();
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

TEST_F(Raster, RedrawShowsWhatWasDrawnOrTheWholeClientForAnEmptyRectangle) {
    ASSERT_TRUE(delegate.is_ready());
    delegate.show_rect(QORRectangle(Vector2(0, 0), Vector2(10, 10)));
    EXPECT_TRUE(screen.shown.empty());  // nothing was drawn

    ASSERT_TRUE(delegate.is_ready());
    painter().device_fill_rectangle(0, 0, 10, 10);
    delegate.show_rect(QORRectangle(Vector2(0, 0), Vector2(10, 10)));
    ASSERT_EQ(screen.shown.size(), 1u);
    // The rectangle spans y 0 to 10 upwards on a surface 80 high, so its top row on the screen is
    // 80 - 10 = 70.
    EXPECT_EQ(screen.shown[0], QRect(0, 70, 10, 10));

    ASSERT_TRUE(delegate.is_ready());
    painter().device_fill_rectangle(0, 0, 10, 10);
    delegate.show_rect(QORRectangle());
    ASSERT_EQ(screen.shown.size(), 2u);
    EXPECT_EQ(screen.shown[1], QRect(0, 0, 100, 80));
    // A show outside a redraw does nothing.
    delegate.show_rect(QORRectangle());
    EXPECT_EQ(screen.shown.size(), 2u);
}

TEST_F(Raster, TransientDrawingGoesToTheOverlayAndLeavesWithTheNextRedraw) {
    ASSERT_TRUE(delegate.is_ready());
    painter().set_colour(0, 0, 1);
    painter().device_fill_rectangle(0, 0, 100, 80);
    delegate.show_rect(QORRectangle());

    ASSERT_TRUE(delegate.is_ready());
    // The overlay state goes from 1 while transient drawing is open, to 2 once it is closed and
    // waits to be shown, to 0 at the next is_ready().
    const BoundRect area(QORRectangle(Vector2(20, 20), Vector2(40, 40)));
    delegate.set_drawing(true, &area);
    EXPECT_EQ(delegate.overlay_state(), 1);
    EXPECT_EQ(at(delegate.overlay(), 30, 30), 0x0000FFu);  // copied from the back image
    painter().set_colour(1, 0, 0);
    painter().device_fill_rectangle(25, 25, 10, 10);
    delegate.set_drawing(false, nullptr);
    EXPECT_EQ(delegate.overlay_state(), 2);
    delegate.show_rect(QORRectangle());
    ASSERT_EQ(screen.shown.size(), 2u);
    // Upward y 20 to 40 becomes top row 80 - 40 = 40.
    EXPECT_EQ(screen.shown[1], QRect(20, 40, 20, 20));  // the overlay rectangle only
    EXPECT_EQ(at(screen.screen, 30, 30), 0xFF0000u);
    EXPECT_EQ(at(delegate.back(), 30, 30), 0x0000FFu);  // the scene is untouched

    // The next redraw draws on the back image again.
    ASSERT_TRUE(delegate.is_ready());
    EXPECT_EQ(delegate.overlay_state(), 0);
    // One pixel is enough to make the redraw count as drawn, as a show after no drawing presents
    // nothing. It lies away from (30, 30), which must come back blue from the back image.
    painter().device_fill_rectangle(25, 25, 1, 1);
    delegate.show_rect(QORRectangle());
    EXPECT_EQ(at(screen.screen, 30, 30), 0x0000FFu);
}

TEST_F(Raster, MissingOverlayFailsPaintersAndLocksWithoutTouchingIt) {
    delegate.set_refuse_overlay(true);
    ASSERT_TRUE(delegate.is_ready());
    delegate.set_drawing(true, nullptr);
    // The state is 1 even though there is no overlay image. Painters and locks must then fail
    // rather than fall back on the back image, where transient drawing would become part of the
    // scene.
    EXPECT_EQ(delegate.overlay_state(), 1);
    EXPECT_FALSE(delegate.get_dc());
    EXPECT_FALSE(delegate.lock());
    painter().device_fill_rectangle(0, 0, 10, 10);  // draws nothing, does not crash
    delegate.set_drawing(false, nullptr);
    delegate.show_rect(QORRectangle());
    EXPECT_TRUE(screen.shown.empty());
}

TEST_F(Raster, ResizeRebuildsTheSurfacesAtTheNewSize) {
    ASSERT_TRUE(delegate.is_ready());
    const BoundRect whole(QORRectangle(Vector2(0, 0), Vector2(100, 80)));
    // Creates the overlay, so that the resize has an old one to drop.
    delegate.set_drawing(true, &whole);
    delegate.show_rect(QORRectangle());
    const int builds = delegate.surface_builds();
    // The canvas and the delegate are each told the new size. One build is counted, and the
    // overlay is not remade with it but waits for set_drawing().
    canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(60, 50)));
    delegate.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(60, 50)));
    ASSERT_TRUE(delegate.is_ready());
    EXPECT_EQ(delegate.surface_builds(), builds + 1);
    EXPECT_EQ(delegate.back().size(), QSize(60, 50));
    EXPECT_TRUE(delegate.overlay().isNull());  // made again on first use, at the new size
    delegate.set_drawing(true, nullptr);
    EXPECT_EQ(delegate.overlay().size(), QSize(60, 50));
}

}  // namespace

// The ink of an image cut to its bounding box: shapes compared wherever drawn.
QImage ink_box(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    // Comparing QImages also compares size and format, so both sides are brought to RGB32.
    return image.copy(box).convertToFormat(QImage::Format_RGB32);
}

// The same text as the QPainter draws it in that font, its ink cut out.
QImage drawn_by_qt(const QString& text, const QFont& font, QSize size) {
    // The text position does not matter, as only the cut-out ink is compared. Ground and pen do:
    // they must match the delegate's, because antialiased edge pixels are compared too.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(10, 40), text);
    p.end();
    return ink_box(image);
}

// Texts are shaped once and drawn from the kept glyphs: each draw, the first
// and every later one, and each after a change of font through the painter's
// interface, sets the pixels Qt's own text drawing sets in the face then
// selected.
TEST_F(Raster, TextFromKeptGlyphsMatchesQtsTextInTheSelectedFace) {
    const QORFont small(0, 9), big(0, 18), serif(5, 12);
    GraphicCanvasPainter& p = painter();
    struct Case {
        const char* text;
        const QORFont* face;
    };
    // The order matters. "Bench" comes twice in the small face, so the second draw can use kept
    // glyphs, then in the big face and in the small one again: glyphs kept by text alone would
    // show the wrong size.
    const Case cases[] = {
        {"T", &small},     {"Bench", &small}, {"Bench", &small}, {"AVA To.", &small},
        {"\xC3\x84pfel", &small}, {"Bench", &big}, {"Bench", &small}, {"a b", &big}, {"Bench", &serif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.face->face_name() + " " + std::to_string(c.face->point_size()));
        ASSERT_TRUE(delegate.is_ready());
        // Ink of the previous text would widen the bounding box.
        delegate.back().fill(Qt::white);
        p.set_font(*c.face);
        p.set_colour(0, 0, 0);
        p.string_show(5, 20, QORString(c.text));
        EXPECT_EQ(painter().text_font(), c.face->qfont());
        const QImage drawn = ink_box(delegate.back());
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn, drawn_by_qt(QString::fromUtf8(c.text), c.face->qfont(), delegate.back().size()));
    }
}

// Centred text is drawn in the painter's font with its box centred on the
// point, at any scale; an empty text draws nothing.
TEST_F(Raster, CentredTextSitsOnItsPointInThePaintersFont) {
    GraphicCanvasPainter& p = painter();
    const QORFont face(1, 12);
    p.set_font(face);
    const double width = face.inq_string_width("Node", &canvas), height = face.inq_height(&canvas);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The world point is divided by the scale, so at scale 2 it is (25, 20) and still lands on
        // device (50, 40). The same pixel limits therefore hold for both scales.
        canvas.set_view(0, 0, scale, false);
        EXPECT_DOUBLE_EQ(p.inq_font_height(), height / scale);
        ASSERT_TRUE(delegate.is_ready());
        delegate.back().fill(Qt::white);
        p.set_colour(0, 0, 0);
        // The empty text comes first, while the image is still all white, so any ink must be its
        // own.
        p.string_show_centred(Vector2(50, 40) / scale, "");
        EXPECT_EQ(ink(delegate.back()), 0);
        p.string_show_centred(Vector2(50, 40) / scale, "Node");
        // The ink lies inside the text's box, which is centred on (50, 40).
        QRect box;
        const QImage& image = delegate.back();
        // Rows are turned to y up here, so top() of the box is its lowest row and bottom() its
        // highest.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != kWhite) box |= QRect(x, image.height() - 1 - y, 1, 1);
        ASSERT_FALSE(box.isEmpty());
        // The font tests measure this text as 41 x 17, so the box spans x 29.5 to 70.5 and the ink
        // may lie from 28 to 71. The extra pixel allows for antialiasing.
        EXPECT_GE(box.left(), std::floor(50 - width / 2) - 1);
        EXPECT_LE(box.right(), std::ceil(50 + width / 2));
        EXPECT_GE(box.top(), std::floor(40 - height / 2) - 1);
        EXPECT_LE(box.bottom(), std::ceil(40 + height / 2));
        EXPECT_NEAR((box.left() + box.right()) / 2.0, 50, width / 4);
    }
}
