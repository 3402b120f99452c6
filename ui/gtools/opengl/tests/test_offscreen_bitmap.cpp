/*
 * Tests off-screen bitmaps from format choice to read-back. Most drawing tests hand a closure to
 * render, which paints it over white, and then probe pixels of the returned pixmap; some run the
 * same closure through OpenGL and raster and compare both. Other tests replace shared state, such
 * as the driver, the format cache, the settings or the generic renderer switch, and put it back so
 * that later tests start from the usual state. Tests that need a real context skip themselves when
 * Mesa's off-screen library is not available.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <vector>

#include "GLTestSupport.h"
#include "GraphicCanvasOpenGLPainter_WIN32.h"
#include "JobQueue.h"
#include "OffScreenBitmapGDIDelg_PBC.h"
#include "OffScreenBitmapOpenGLDelg_PBC.h"
#include "OffScreenBitmapPainter_PBC.h"
#include "OffscreenPixelFormat.h"
#include "QORString.h"
#include "Settings.h"

namespace {

// Steps of 144 degrees join each point to the next but one, starting at the top point (32, 60).
// The path is closed but not painted, so the caller picks the fill rule.
void star(GraphicCanvasPainter& p) {
    // A pentagram around (32, 32): its centre is wound twice.
    for (int i = 0; i < 5; ++i) {
        const double a = (90 + i * 144) * 3.14159265358979 / 180;
        const double x = 32 + 28 * std::cos(a), y = 32 + 28 * std::sin(a);
        if (i == 0) p.device_move_to(x, y);
        else p.device_line_to(x, y);
    }
    p.close_path();
}

// Calls f once per pixel with a pointer to its first sample. Row 0 is the top of the pixmap, and
// the step is samples times bytes per sample, so 16-bit types work too.
std::unique_ptr<QORPixmap> pixmap_of(int w, int h, uint32_t type, const std::function<void(int x, int y, unsigned char*)>& f) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f(x, y, p->row(y) + x * int(p->samples_per_pixel()) * (p->bits_per_sample() / 8));
    return p;
}

// An expected colour at a device position, with y counted upwards.
struct Probe {
    int x, y;
    Rgb want;
};

const Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST(OffScreenBitmap, OpenGLRendersThePaintersCallsAsTheRasterPainterDoes) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // Here y is a pixmap row counted from the top, so red ends up at the higher device y. Drawn at
    // (20, 20), the image covers device rows 20 to 27: row 26 probes red and row 21 blue.
    auto image = pixmap_of(8, 8, QORPixmap::RGB8, [](int, int y, unsigned char* px) {
        px[0] = y < 4 ? 255 : 0;  // red top half, blue bottom half
        px[1] = 0;
        px[2] = y < 4 ? 0 : 255;
    });
    // Grey is 0 everywhere, so the white expected on the right can only come from the background
    // showing through alpha 0.
    auto grey_alpha = pixmap_of(8, 8, QORPixmap::GREY_ALPHA8, [](int x, int, unsigned char* px) {
        px[0] = 0;
        px[1] = x < 4 ? 255 : 0;  // black left half, transparent right half
    });
    struct Case {
        const char* name;
        Drawing draw;
        std::vector<Probe> probes;
    };
    // Probes sit well inside or outside the shapes, where edge rounding cannot decide the result.
    // The star's centre is wound twice, so the winding rule fills it and the even-odd rule leaves
    // it white. Blending red at 0.5 over white keeps red at 255 and brings green and blue to about
    // 128.
    const std::vector<Case> cases = {
        {"rectangle", [](GraphicCanvasPainter& p) { p.set_colour(1, 0, 0); p.device_fill_rectangle(8, 8, 20, 12); },
         {{15, 14, kRed}, {40, 40, kWhite}, {8, 8, kRed}, {30, 14, kWhite}}},
        {"triangle",
         [](GraphicCanvasPainter& p) {
             p.set_colour(0, 1, 0);
             p.device_move_to(10, 10); p.device_line_to(50, 10); p.device_line_to(30, 50); p.close_path();
             p.fill_path();
         },
         {{30, 25, kGreen}, {5, 5, kWhite}, {12, 45, kWhite}}},
        {"star winding", [](GraphicCanvasPainter& p) { p.set_colour(0, 0, 1); star(p); p.fill_path(); },
         {{32, 32, kBlue}, {32, 55, kBlue}, {2, 2, kWhite}}},
        {"star odd", [](GraphicCanvasPainter& p) { p.set_colour(0, 0, 1); star(p); p.fill_path_even_odd(); },
         {{32, 32, kWhite}, {32, 55, kBlue}}},
        {"stroke",
         [](GraphicCanvasPainter& p) {
             p.set_colour(0, 0, 1); p.set_line_width(3);
             p.device_move_to(5, 32); p.device_line_to(59, 32); p.stroke_path();
         },
         {{32, 32, kBlue}, {32, 40, kWhite}}},
        {"curve",
         [](GraphicCanvasPainter& p) {
             // The curve peaks at y = (10 + 3 * 60 + 3 * 60 + 10) / 8 = 47.5, so (32, 30) lies
             // inside and (32, 55) above it.
             p.set_colour(1, 0, 0);
             p.device_move_to(10, 10); p.device_curve_to(10, 60, 54, 60, 54, 10); p.close_path(); p.fill_path();
         },
         {{32, 30, kRed}, {32, 55, kWhite}, {5, 30, kWhite}}},
        {"arc", [](GraphicCanvasPainter& p) { p.set_colour(0, 1, 0); p.arc(32, 32, 20, 0, 360); p.fill_path(); },
         {{32, 32, kGreen}, {32, 48, kGreen}, {32, 56, kWhite}, {56, 56, kWhite}}},
        {"image",
         [&image](GraphicCanvasPainter& p) { p.draw_image(20, 20, *image, 0); },
         {{23, 26, kRed}, {23, 21, kBlue}, {30, 23, kWhite}, {23, 30, kWhite}}},
        {"grey and alpha composite",
         [&grey_alpha](GraphicCanvasPainter& p) { p.draw_image(20, 20, *grey_alpha, 1); },
         {{21, 23, kBlack}, {26, 23, kWhite}}},
        {"blended image",
         [&image](GraphicCanvasPainter& p) { p.begin_blend(0.5); p.draw_image(20, 20, *image, 1); p.end_blend(); },
         {{23, 26, {255, 128, 128}}, {23, 21, {128, 128, 255}}}},
        {"clip",
         [](GraphicCanvasPainter& p) {
             // The rectangle spans x from 10 to 50 but the clip ends at 32, so x = 20 is painted
             // and x = 40 stays white.
             p.set_colour(1, 0, 0); p.set_clip_rect(0, 0, 32, 64);
             p.device_fill_rectangle(10, 10, 40, 40); p.clear_clip_rect();
         },
         {{20, 20, kRed}, {40, 20, kWhite}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both renders run the same closure, so a difference comes from the renderers and not from
        // the drawing.
        auto gl = render(true, k.draw);
        auto raster = render(false, k.draw);
        ASSERT_TRUE(gl && raster);
        for (const Probe& at : k.probes) {
            // Packs the probe into one number for the failure message: (15, 14) shows as 1514.
            SCOPED_TRACE(at.x * 100 + at.y);
            const Rgb g = device_pixel(*gl, at.x, at.y), r = device_pixel(*raster, at.x, at.y);
            // Each renderer is held to the expected colour on its own, so two equal but wrong
            // results still fail. near allows 12 per channel.
            EXPECT_TRUE(near(g, at.want)) << g.r << " " << g.g << " " << g.b;
            EXPECT_TRUE(near(r, at.want)) << r.r << " " << r.g << " " << r.b;
        }
    }
}

// Glyph edges differ between the two renderers, so this test compares the amount of ink and its
// bounding box instead of single pixels.
TEST(OffScreenBitmap, TextAndSymbolsInkWhereTheRasterPainterInks) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    struct Case {
        const char* name;
        Drawing draw;
    };
    const Case cases[] = {
        {"text", [](GraphicCanvasPainter& p) { p.set_colour(0, 0, 0); p.string_show(6, 24, "Hello"); }},
        {"symbol square", [](GraphicCanvasPainter& p) { p.set_colour(0, 0, 0); p.draw_symbol(32, 32, 'a'); }},
        {"symbol disc", [](GraphicCanvasPainter& p) { p.set_colour(0, 0, 0); p.draw_symbol(32, 32, 'c'); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto gl = render(true, k.draw);
        auto raster = render(false, k.draw);
        ASSERT_TRUE(gl && raster);
        const int gi = ink(*gl), ri = ink(*raster);
        // Without this, two empty renders would agree with each other and pass.
        ASSERT_GT(ri, 4);
        // The allowance grows with the raster count: 100 inked pixels allow a difference of 49.
        EXPECT_NEAR(gi, ri, ri * 0.45 + 4);
        // Both inks lie in the same box, to a pixel or two.
        auto box = [](const QORPixmap& p, int& x0, int& y0, int& x1, int& y1) {
            // The limits start inside out, so the first inked pixel sets all four. A render
            // without ink keeps 1000 and -1 and cannot match one that has some.
            x0 = y0 = 1000;
            x1 = y1 = -1;
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    if (ink(p, x, y, x + 1, y + 1)) {
                        x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y);
                    }
        };
        int a[4], b[4];
        box(*gl, a[0], a[1], a[2], a[3]);
        box(*raster, b[0], b[1], b[2], b[3]);
        // The index in the message tells which side is off: 0 and 1 are the left and bottom, 2 and
        // 3 the right and top.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 2) << i;
    }
}

TEST(OffScreenBitmap, ReadsBackEachTypeTopRowFirst) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // Red over the bottom rows only: pixmap row 0 (the top) stays white.
    const Drawing draw = [](GraphicCanvasPainter& p) { p.set_colour(1, 0, 0); p.device_fill_rectangle(0, 0, 64, 8); };
    struct Case {
        uint32_t type;
        uint32_t samples;
        int bits;
    };
    const Case cases[] = {{QORPixmap::RGBA8, 4, 8}, {QORPixmap::RGB8, 3, 8}, {QORPixmap::RGBA16, 4, 16},
                          {QORPixmap::RGB16, 3, 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        auto p = render(true, draw, k.type);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->samples_per_pixel(), k.samples);
        EXPECT_EQ(p->bits_per_sample(), k.bits);
        // Reads sample s of the first pixel in a pixmap row; 16-bit samples are two bytes apart
        // and read in the machine's byte order, as GL writes them.
        auto sample = [&](int row, int s) {
            const unsigned char* at = p->row(row) + s * (k.bits / 8);
            return k.bits == 8 ? int(*at) : int(*reinterpret_cast<const uint16_t*>(at));
        };
        const int full = k.bits == 8 ? 255 : 65535;
        // Green tells the rows apart: red is full in both white and red, while green is full in
        // white and 0 in red.
        EXPECT_EQ(sample(0, 1), full);   // top row: white
        EXPECT_EQ(sample(63, 0), full);  // bottom row: red
        EXPECT_EQ(sample(63, 1), 0);
        if (k.samples == 4) {
            EXPECT_EQ(sample(63, 3), full);
        }
    }
}

// Type 5 falls to the default branch of read_format, which reports the problem and goes on with
// RGB8. The caller therefore gets a usable pixmap with three samples, not null.
TEST(OffScreenBitmap, AnUnsuitableTypeIsReportedAndReadAsRgb) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // Capturing starts before render because the message is written during read-back, inside that
    // call.
    testing::internal::CaptureStderr();
    auto p = render(true, [](GraphicCanvasPainter&) {}, 5);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(p);
    EXPECT_NE(err.find("): Unsuitable pixmap type."), std::string::npos) << err;
    EXPECT_EQ(p->samples_per_pixel(), 3u);
    EXPECT_EQ(p->bits_per_sample(), 8);
}

// Forces the generic path, in which read_back clears the alpha of pixels whose depth is still 1.0.
// Half of the bitmap is drawn and half only cleared, so both outcomes show in one row.
TEST(OffScreenBitmap, GenericRendererTakesAlphaFromTheDepthBuffer) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // The switch is static and affects later bitmaps as well, so it is turned off again at the
    // end.
    OffScreenBitmapOpenGLDelg_PBC::force_generic_renderer() = true;
    OffScreenBitmap bitmap(32, 32, 1, 0, 0, true);
    ASSERT_NE(bitmap.delegate(), nullptr);
    // The raw GL calls below act on whichever context is current, so this one has to be current
    // first.
    bitmap.make_current();
    auto* delegate = dynamic_cast<OffScreenBitmapOpenGLDelg_PBC*>(bitmap.delegate());
    ASSERT_NE(delegate, nullptr);
    const GLFunctions& gl = delegate->context()->gl();
    // Alpha is cleared to 1, so a 0 read back later must come from the depth rule and not from the
    // clear.
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL writes depth only while the depth test is enabled; without it the rectangle would leave
    // depth at 1.0 and its half would read as transparent too.
    gl.Enable(GL_DEPTH_TEST);
    GraphicCanvasPainter* p = bitmap.inq_painter();
    p->set_colour(1, 0, 0);
    p->device_fill_rectangle(0, 0, 16, 32);  // the left half, at depth 0.5
    gl.Disable(GL_DEPTH_TEST);
    // Both sample sizes are read because read_back clears alpha in a separate branch for each.
    for (uint32_t type : {uint32_t(QORPixmap::RGBA8), uint32_t(QORPixmap::RGBA16)}) {
        std::unique_ptr<QORPixmap> out(bitmap.read_back(type));
        ASSERT_TRUE(out);
        const int step = out->bits_per_sample() / 8;
        // Picks the alpha of column x in row 10: for x = 4 that is byte 19 with 8-bit samples and
        // byte 38 with 16-bit ones.
        auto alpha = [&](int x) {
            const unsigned char* at = out->row(10) + (x * 4 + 3) * step;
            return step == 1 ? int(*at) : int(*reinterpret_cast<const uint16_t*>(at));
        };
        // Column 4 lies in the drawn half, which ends at 16, and column 24 in the half that was
        // only cleared.
        EXPECT_EQ(alpha(4), step == 1 ? 255 : 65535);
        EXPECT_EQ(alpha(24), 0);
    }
    EXPECT_TRUE(delegate->is_generic());
    OffScreenBitmapOpenGLDelg_PBC::force_generic_renderer() = false;
}

// The last constructor argument still asks for OpenGL; the setting has to win and give the raster
// delegate.
TEST(OffScreenBitmap, WithoutBufferedOpenGLEveryBitmapIsRaster) {
    defaults_set_entry("*.UseBufferedOpenGL", "false");
    // The entry is set before the reset, so the bitmap made next works from the new value. The
    // second pair of calls below brings back the default for later tests.
    OffScreenBitmap::reset_use_buffered_opengl();
    testing::internal::CaptureStderr();
    OffScreenBitmap bitmap(16, 16, 1, 0, 0, true);
    const std::string err = testing::internal::GetCapturedStderr();
    defaults_remove_entry("*.UseBufferedOpenGL");
    OffScreenBitmap::reset_use_buffered_opengl();
    EXPECT_NE(dynamic_cast<OffScreenBitmapGDIDelg_PBC*>(bitmap.delegate()), nullptr);
    EXPECT_EQ(err, "Depth is 32\n");
    std::unique_ptr<QORPixmap> out(bitmap.read_back(QORPixmap::RGB8));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->samples_per_pixel(), 4u);  // raster read-back is always RGBA 8 bits
}

// Destroying a context must not take the current one away from another bitmap on the same thread.
TEST(OffScreenBitmap, DeletingOneBitmapLeavesAnotherCurrent) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    auto first = std::make_unique<OffScreenBitmap>(16, 16, 1, 0, 0, true);
    OffScreenBitmap second(16, 16, 1, 0, 0, true);  // current now
    GraphicCanvasPainter* p = second.inq_painter();
    ASSERT_NE(p, nullptr);
    // The second bitmap is current here and its painter already exists, so the drawing below has
    // to reach it without another make_current in the test.
    first.reset();
    p->set_colour(1, 0, 0);
    p->device_fill_rectangle(0, 0, 16, 16);
    std::unique_ptr<QORPixmap> out(second.read_back(QORPixmap::RGB8));
    ASSERT_TRUE(out);
    EXPECT_TRUE(near(device_pixel(*out, 8, 8), kRed));
}

// The raster painter needs no context, so this test runs without the skip.
TEST(OffScreenBitmap, TheRasterPainterReportsWhatItLeavesOut) {
    OffScreenBitmap bitmap(16, 16, 1, 0, 0, false);
    auto* p = dynamic_cast<OffScreenBitmapPainter_PBC*>(bitmap.inq_painter());
    ASSERT_NE(p, nullptr);
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[p] { p->string_show_centred(Vector2(4, 4), "x"); }, "OffScreenBitmapPainter_PBC::string_show_centred not implemented."},
        {[p] { EXPECT_EQ(p->inq_font_height(), 0.0); }, "OffScreenBitmapPainter_PBC::inq_font_height not implemented."},
        {[p] { p->s_draw_mipmap(); }, "OffScreenBitmapPainter_PBC::s_draw_mipmap not implemented."},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        k.call();
        const std::string err = testing::internal::GetCapturedStderr();
        // The searched text starts with the end of the source position that precedes the message,
        // so the path and line number do not matter.
        EXPECT_NE(err.find(std::string("): ") + k.text), std::string::npos) << err;
    }
}

// Scale is 2 and the world origin of the canvas is (10, -5).
TEST(OffScreenBitmap, TransformMapsWorldToCanvas) {
    OffScreenBitmap bitmap(100, 50, 2.0, 10.0, -5.0, false);
    double x = 15, y = 0;
    // x becomes (15 - 10) * 2 = 10 and y becomes (0 + 5) * 2 = 10; the way back must return
    // exactly the start values.
    bitmap.world_to_canvas(x, y);
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 10);
    bitmap.canvas_to_world(x, y);
    EXPECT_DOUBLE_EQ(x, 15);
    EXPECT_DOUBLE_EQ(y, 0);
    // The canvas of 100 by 50 covers 50 by 25 world units: x from 10 to 60 and y up to -5 + 25 =
    // 20.
    const QORRectangle r = bitmap.inq_world_rect();
    EXPECT_DOUBLE_EQ(r.min_x(), 10);
    EXPECT_DOUBLE_EQ(r.max_x(), 60);
    EXPECT_DOUBLE_EQ(r.max_y(), 20);
    EXPECT_DOUBLE_EQ(bitmap.inq_scale(), 2.0);
}

// A bitmap without a surface is still a valid object: its queries return null and make_current has
// to return quietly.
TEST(OffScreenBitmap, NoSurfaceGivesNoDelegateAndNoPixmap) {
    OffscreenGLDriver* kept = offscreen_gl_driver();
    offscreen_gl_driver() = nullptr;
    OffScreenBitmap bitmap(16, 16, 1, 0, 0, true);
    // The driver matters during construction only, so it goes back at once and a failing check
    // below cannot leave it null.
    offscreen_gl_driver() = kept;
    EXPECT_EQ(bitmap.delegate(), nullptr);
    EXPECT_EQ(bitmap.read_back(QORPixmap::RGBA8), nullptr);
    EXPECT_EQ(bitmap.inq_painter(), nullptr);
    bitmap.make_current();
    // A square with a side of 2^20 has 2^40 pixels, which is more than the raster surface can be
    // made for.
    OffScreenBitmap huge(1 << 20, 1 << 20, 1, 0, 0, false);
    EXPECT_EQ(huge.delegate(), nullptr);
}

// A driver that answers with fixed indices and counts the questions.
struct ScriptedDriver : OffscreenGLDriver {
    // One answer is used per call to choose_format, in order; once they run out the answer is 0,
    // meaning no format.
    std::vector<int> answers;
    std::vector<OffscreenFormat> formats;  // index i + 1
    int asked = 0;
    int choose_format(const OffscreenFormat&) override {
        const int a = asked < int(answers.size()) ? answers[std::size_t(asked)] : 0;
        ++asked;
        return a;
    }
    bool describe_format(int index, OffscreenFormat& out) override {
        // Format indices start at 1, so index 1 is the first entry and 0 is refused.
        if (index < 1 || index > int(formats.size())) return false;
        out = formats[std::size_t(index - 1)];
        return true;
    }
    // These tests stop at choosing the format, so a context is not needed.
    std::unique_ptr<OffscreenGLContext> create_context(int, int, int) override { return nullptr; }
};

TEST(OffscreenPixelFormat, ChecksFallbacksAndTheCache) {
    // Depth is 24 although the request asks for 32: the check accepts a depth buffer of any
    // positive size.
    const OffscreenFormat rgba{true, true, true, 24, 8, 24}, rgb32{true, true, true, 32, 0, 24};
    struct Check {
        OffscreenFormat f;
        const char* text;
    };
    // Each failing row spoils one property of a format that would otherwise pass, so the text
    // shows which check caught it.
    const Check checks[] = {
        {{false, true, true, 24, 8, 24}, "OpenGL is not supported"},
        {{true, false, true, 24, 8, 24}, "Offscreen drawing is not supported."},
        {{true, true, false, 24, 8, 24}, "RGBA format is not available."},
        {{true, true, true, 24, 0, 24}, "A required bit depth is not available."},
        {{true, true, true, 24, 8, 0}, "Depth buffer is not available."},
        {rgba, "OK"},
    };
    for (const Check& c : checks) EXPECT_STREQ(check_offscreen_format(c.f, 24, 8), c.text);

    struct Case {
        const char* name;
        std::vector<int> answers;
        int want;
    };
    const OffscreenFormat no_alpha{true, true, true, 24, 0, 24};
    // Index 1 has 24 colour and 8 alpha bits, index 5 has 32 and 0, and indices 2 to 4 fail both
    // requests.
    const std::vector<OffscreenFormat> table = {rgba, no_alpha, no_alpha, no_alpha, rgb32};
    // With answers 2 and 5 the first fails for lack of alpha and the second passes as 32 and 0.
    // Answering 2 twice leads to trying format 5 directly, while 3 and 4 do not meet that
    // condition and give 0.
    const Case cases[] = {
        {"first answer serves", {1}, 1},
        {"the 32-bit fallback serves", {2, 5}, 5},
        {"format 2 twice: format 5", {2, 2}, 5},
        {"nothing serves", {3, 4}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starting from an empty cache keeps the format found in one case from answering the next.
        offscreen_format_cache() = OffscreenFormatCache();
        ScriptedDriver d;
        d.answers = k.answers;
        d.formats = table;
        EXPECT_EQ(choose_offscreen_format(d, 24, 8), k.want);
        const int asked = d.asked;
        // The same request again asks the driver nothing when it was served.
        EXPECT_EQ(choose_offscreen_format(d, 24, 8), k.want);
        // A served request leaves the count as it was. A failed one is not cached, so both
        // questions are asked again and the count goes from 2 to 4.
        EXPECT_EQ(d.asked, k.want ? asked : 2 * asked);
    }
    // Indices from the scripted driver mean nothing to the real one, so they must not stay in the
    // cache.
    offscreen_format_cache() = OffscreenFormatCache();
}

TEST(OffScreenBitmap, AFormatWithoutAlphaFallsBackToGenericWithDepthAlpha) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    // A driver whose alpha format fails to check: the bitmap is made without
    // alpha and marked generic.
    struct NoAlpha : OffscreenGLDriver {
        OffscreenGLDriver* mesa = mesa_offscreen_driver();
        // A request with alpha gets index 7, which describe_format refuses, so it cannot pass the
        // check; requests without alpha go on to Mesa.
        int choose_format(const OffscreenFormat& w) override { return w.alpha_bits ? 7 : mesa->choose_format(w); }
        bool describe_format(int i, OffscreenFormat& out) override { return i != 7 && mesa->describe_format(i, out); }
        std::unique_ptr<OffscreenGLContext> create_context(int f, int w, int h) override {
            return mesa->create_context(f, w, h);
        }
    } driver;
    OffscreenGLDriver* kept = offscreen_gl_driver();
    offscreen_gl_driver() = &driver;
    // An index cached by an earlier test would be returned without asking this driver.
    offscreen_format_cache() = OffscreenFormatCache();
    OffScreenBitmap bitmap(16, 16, 1, 0, 0, true);
    // The driver is a local object, so the shared pointer must stop pointing to it before the test
    // ends.
    offscreen_gl_driver() = kept;
    offscreen_format_cache() = OffscreenFormatCache();
    auto* d = dynamic_cast<OffScreenBitmapOpenGLDelg_PBC*>(bitmap.delegate());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->is_generic());
    EXPECT_FALSE(d->context()->has_alpha());
}

// Renders on two threads at the same time and checks that neither colour turns up in the other's
// pixmap. Each render call makes its own bitmap, and so its own context, on the thread that calls
// it.
TEST(OffScreenBitmapThreads, UIThreadAndJobWorkerRenderAtOnceEachWithItsOwnContext) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    auto draw_in = [](double r, double g, double b) {
        // The colour is captured by value because the closure is stored in the job and outlives
        // this call.
        return [=](GraphicCanvasPainter& p) {
            for (int i = 0; i < 20; ++i) {
                p.set_colour(r, g, b);
                p.device_move_to(4, 4); p.device_line_to(60, 4); p.device_line_to(32, 60); p.close_path();
                p.fill_path();
            }
        };
    };
    // The worker renders blue while this thread renders red.
    struct RenderJob : Job {
        Drawing draw;
        std::unique_ptr<QORPixmap> out;
        void run() override {
            for (int i = 0; i < 5; ++i) out = render(true, draw);
        }
    } job;
    job.draw = draw_in(0, 0, 1);
    job.submit();
    std::unique_ptr<QORPixmap> on_ui;
    int renders = 0;
    // Keeps rendering until the worker has finished, and at least 5 times, so the two threads
    // overlap even when one of them is faster.
    while (job.state() != Job::kDone || renders < 5) {
        on_ui = render(true, draw_in(1, 0, 0));
        ++renders;
    }
    // The job is done by now, so run no longer writes to out and it can be taken without a lock.
    std::unique_ptr<QORPixmap> on_worker = std::move(job.out);
    ASSERT_TRUE(on_ui && on_worker);
    EXPECT_TRUE(near(device_pixel(*on_ui, 32, 20), kRed));
    EXPECT_TRUE(near(device_pixel(*on_worker, 32, 20), kBlue));
    // The point (2, 60) lies outside the triangle and shows that the background stayed white.
    EXPECT_TRUE(near(device_pixel(*on_ui, 2, 60), kWhite));
}

// Mixes fills, a curve, text and a symbol in one picture for a person to look at. The test checks
// only that the render exists and that the file can be written, enlarged four times.
TEST(OffScreenBitmap, SavesARenderForLooking) {
    SKIP_WITHOUT_OFFSCREEN_GL();
    auto p = render(true, [](GraphicCanvasPainter& q) {
        q.set_colour(1, 0, 0); q.device_fill_rectangle(4, 4, 30, 20);
        q.set_colour(0, 0, 1); star(q); q.fill_path_even_odd();
        q.set_colour(0, 0.5, 0); q.set_line_width(2); q.device_move_to(2, 60); q.device_curve_to(20, 20, 44, 90, 62, 40);
        q.stroke_path();
        q.set_colour(0, 0, 0); q.string_show(4, 48, "Abc");
        q.draw_symbol(50, 10, 'c');
    }, QORPixmap::RGBA8, 64);
    ASSERT_TRUE(p);
    EXPECT_TRUE(to_image(*p).scaled(256, 256).save(KALDRA_TEST_OUTPUT "/offscreen_gl.png"));
}

}  // namespace
