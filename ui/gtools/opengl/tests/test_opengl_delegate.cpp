/*
 * Tests window canvases that draw through OpenGL. The fixture replaces the surface maker with one
 * that gives a fake surface over an off-screen Mesa context, records the requests and can refuse a
 * context, so what the screen would show can be read back without a real window. A frame runs as
 * is_ready, painting, then before_show, and set_drawing brackets transient drawing on top of it.
 * Later tests go through panels and a real Qt window, and put the global delegate maker back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>

#include "CanvasDelegateChoice.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "FakeGLCanvasSurface.h"
#include "GLTestSupport.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "GraphicCanvasOpenGLDelegate_WIN32.h"
#include "GraphicCanvasOpenGLPainter_WIN32.h"
#include "LayoutBuilder.h"
#include "PanelClient.h"
#include "PanelFormWindow.h"
#include "QtTestEnv.h"
#include "WindowGraphicCanvas.h"

namespace {

// Window canvases whose GL surface is an off-screen context of their size.
struct DelegateFixture : testing::Test {
    // Runs before each test. A skip here leaves kept empty, which tells TearDown that there is
    // nothing to restore.
    void SetUp() override {
        std::string why;
        if (!mesa_offscreen_driver(&why)) GTEST_SKIP() << "no off-screen OpenGL: " << why;
        kept = gl_canvas_surface_maker();
        gl_canvas_surface_maker() = [this](QWidget*, const GLSurfaceRequest& r) -> std::unique_ptr<GLCanvasSurface> {
            requests.push_back(r);
            // Refusing still returns a surface, but one without a context, which is how a failed
            // context looks to the delegate.
            if (refuse) return std::make_unique<FakeGLCanvasSurface>(nullptr);
            OffscreenGLDriver* d = mesa_offscreen_driver();
            auto s = std::make_unique<FakeGLCanvasSurface>(d->create_context(1, kW, kH));
            // This pointer does not own the surface, so it is valid only as long as the surface
            // handed out below lives.
            last = s.get();
            return s;
        };
    }
    void TearDown() override {
        if (kept) gl_canvas_surface_maker() = kept;
    }
    // Flags and size are set first because the delegate asks for its surface while it is being
    // made.
    std::unique_ptr<GraphicCanvasOpenGLDelegate_WIN32> make(int flags, bool back_buffer_overlay = false) {
        canvas.set_delegate_flags(flags);
        canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(kW, kH)));
        return std::make_unique<GraphicCanvasOpenGLDelegate_WIN32>(&canvas, back_buffer_overlay);
    }
    // The pixel the screen shows at device (x, y), y upwards.
    Rgb shown(int x, int y) {
        int w = 0, h = 0;
        const std::vector<unsigned char> px = last->shown(w, h);
        if (px.empty()) return {-1, -1, -1};
        // Rows come top first with 4 bytes per pixel: in a 48 by 32 surface, (3, 3) is at ((32 - 1
        // - 3) * 48 + 3) * 4 = 5388.
        const unsigned char* at = px.data() + (std::size_t(h - 1 - y) * w + x) * 4;
        return {at[0], at[1], at[2]};
    }
    // One complete redraw in a single colour. The order matters: is_ready prepares the context,
    // the painter fills it, and before_show puts the result on the screen.
    void frame(GraphicCanvasOpenGLDelegate_WIN32& d, double r, double g, double b) {
        ASSERT_TRUE(d.is_ready());
        GraphicCanvasPainter* p = d.inq_painter(false);
        p->set_colour(r, g, b);
        p->device_fill_rectangle(0, 0, kW, kH);
        d.before_show(QORRectangle(Vector2(0, 0), Vector2(kW, kH)));
    }

    static constexpr int kW = 48, kH = 32;
    GLCanvasSurfaceMaker kept;
    std::vector<GLSurfaceRequest> requests;
    bool refuse = false;
    FakeGLCanvasSurface* last = nullptr;
    WindowGraphicCanvas canvas;
};

TEST_F(DelegateFixture, FlagsChooseTheSurfaceAndResizedSetsOnePixelUnits) {
    struct Case {
        int flags;
        bool bbo;
        bool double_buffer;
        int depth;
        bool overlay;
    };
    // The two rows with 0x24 differ only in bbo: without it the canvas gets an overlay and no
    // double buffer, with it a double buffer and no overlay.
    const Case cases[] = {{0x20, false, false, 32, false}, {0x22, false, true, 32, false},
                          {0x10 | 2, false, true, 0, false}, {0x24, false, false, 32, true},
                          {0x24, true, true, 32, false}};
    for (const Case& k : cases) {
        // Joins both inputs in one number for the failure message: 0x24 with bbo gives 361.
        SCOPED_TRACE(k.flags * 10 + k.bbo);
        // Emptied for each case, so that the size of 1 counts the request of this delegate alone.
        requests.clear();
        auto d = make(k.flags, k.bbo);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].double_buffer, k.double_buffer);
        EXPECT_EQ(requests[0].depth_bits, k.depth);
        EXPECT_EQ(d->has_overlay(), k.overlay);
        ASSERT_TRUE(d->has_context());
        ASSERT_TRUE(d->is_ready());
        const GLFunctions& gl = *last->gl();
        GLint view[4] = {};
        gl.GetIntegerv(GL_VIEWPORT, view);
        EXPECT_EQ(view[2], kW);
        EXPECT_EQ(view[3], kH);
        GLfloat m[16] = {};
        // The matrix comes column by column, so the scales are at 0, 5 and 10 and the shifts at 12
        // and 13. For width 48 the x scale is 2 / 49 and the x shift is -48 / 49.
        gl.GetFloatv(GL_PROJECTION_MATRIX, m);
        // Orthographic (-0.5, w + 0.5, -0.5, h + 0.5, -1, 1).
        EXPECT_FLOAT_EQ(m[0], 2.0f / (kW + 1));
        EXPECT_FLOAT_EQ(m[5], 2.0f / (kH + 1));
        EXPECT_FLOAT_EQ(m[12], -float(kW) / (kW + 1));
        EXPECT_FLOAT_EQ(m[13], -float(kH) / (kH + 1));
        EXPECT_FLOAT_EQ(m[10], -1.0f);
        // The context starts cleared to white.
        d->before_show(QORRectangle(Vector2(0, 0), Vector2(kW, kH)));
        EXPECT_TRUE(near(shown(3, 3), {255, 255, 255}));
    }
}

// Counts presents to see when a redraw reaches the screen. With these arguments the delegate has a
// double buffer and no overlay.
TEST_F(DelegateFixture, BeforeShowPresentsUnlessEmptyOrOnTheFrontBuffer) {
    auto d = make(0x24, true);
    frame(*d, 1, 0, 0);
    EXPECT_EQ(last->presents, 1);
    EXPECT_TRUE(near(shown(10, 10), {255, 0, 0}));
    // An empty rectangle means nothing was redrawn, so the count must stay at 1.
    d->before_show(QORRectangle());
    EXPECT_EQ(last->presents, 1);
    // Front-buffer drawing: the picture goes to the front first, and the
    // swap of the redraw is skipped while that drawing is on.
    d->set_drawing(true, nullptr);
    EXPECT_TRUE(d->drawing_on_front_buffer());
    EXPECT_EQ(last->presents, 2);
    d->before_show(QORRectangle(Vector2(0, 0), Vector2(kW, kH)));
    EXPECT_EQ(last->presents, 2);
    d->set_drawing(false, nullptr);
    // The front buffer is checked after is_ready, as the next frame would start, and drawing has
    // to be back on the normal buffer by then.
    EXPECT_TRUE(d->is_ready());
    EXPECT_FALSE(d->drawing_on_front_buffer());
}

TEST_F(DelegateFixture, TransientDrawingVanishesAtTheNextFrameWithoutARedraw) {
    // Transient drawing goes to an overlay in the first round and over the double-buffered picture
    // in the second; the visible result must be the same.
    for (bool bbo : {false, true}) {
        SCOPED_TRACE(bbo);
        auto d = make(0x24, bbo);
        frame(*d, 1, 0, 0);
        d->set_drawing(true, nullptr);
        // The painter is fetched once and used again for the second transient picture below, so it
        // has to stay valid across set_drawing calls.
        GraphicCanvasPainter* p = d->inq_painter(false);
        p->set_colour(0, 0, 1);
        p->device_fill_rectangle(4, 4, 10, 10);
        d->set_drawing(false, nullptr);
        // The box covers 4 to 14 in both directions: (8, 8) is inside it and (30, 20) still shows
        // the red scene.
        EXPECT_TRUE(near(shown(8, 8), {0, 0, 255}));
        EXPECT_TRUE(near(shown(30, 20), {255, 0, 0}));
        // A new transient picture starts from the scene, not from the last one.
        d->set_drawing(true, nullptr);
        p->set_colour(0, 1, 0);
        p->device_fill_rectangle(30, 4, 4, 4);
        d->set_drawing(false, nullptr);
        // The blue box was never erased by the test, so red here shows that the second set_drawing
        // started from the scene.
        EXPECT_TRUE(near(shown(8, 8), {255, 0, 0}));
        EXPECT_TRUE(near(shown(31, 5), {0, 255, 0}));
        // The next frame draws nothing of the scene: the transient drawing is gone.
        ASSERT_TRUE(d->is_ready());
        d->before_show(QORRectangle(Vector2(0, 0), Vector2(kW, kH)));
        EXPECT_TRUE(near(shown(31, 5), {255, 0, 0}));
        EXPECT_TRUE(near(shown(8, 8), {255, 0, 0}));
    }
}

TEST_F(DelegateFixture, ClearingTheOverlayShowsTheSceneAgain) {
    auto d = make(0x24);
    frame(*d, 0, 1, 0);
    d->set_drawing(true, nullptr);
    d->inq_painter(false)->set_colour(0, 0, 0);
    d->inq_painter(false)->device_fill_rectangle(0, 0, 10, 10);
    d->set_drawing(false, nullptr);
    EXPECT_TRUE(near(shown(5, 5), {0, 0, 0}));
    // clear removes the transient box but not the scene under it: (5, 5) goes from black back to
    // green without a redraw.
    d->clear();
    EXPECT_TRUE(near(shown(5, 5), {0, 255, 0}));
}

// A delegate without a context must accept the usual calls and do nothing, while the factory goes
// one step further and returns a raster delegate instead.
TEST_F(DelegateFixture, NoContextMakesDrawingANoOpAndTheProgramFallsBackToRaster) {
    // Set before the delegate is made, because the maker looks at it when the surface is
    // requested.
    refuse = true;
    auto d = make(0x20);
    EXPECT_FALSE(d->has_context());
    EXPECT_FALSE(d->is_ready());
    auto* p = dynamic_cast<GraphicCanvasOpenGLPainter_WIN32*>(d->inq_painter(false));
    ASSERT_NE(p, nullptr);
    // The painter exists even without a context but has no GL functions, so the drawing calls
    // below must return without using them.
    EXPECT_EQ(p->gl(), nullptr);
    p->device_fill_rectangle(0, 0, 4, 4);
    p->string_show(1, 1, "x");
    d->before_show(QORRectangle(Vector2(0, 0), Vector2(4, 4)));
    d->set_drawing(true, nullptr);
    d->set_drawing(false, nullptr);
    d->resized();

    testing::internal::CaptureStderr();
    // The canvas still has flags 0x20 from make, so the factory tries OpenGL first, meets the
    // refusal and writes one line before it falls back.
    std::unique_ptr<GraphicCanvasDelegate> chosen(make_opengl_canvas_delegate(&canvas, false));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(chosen.get()), nullptr);
    EXPECT_EQ(err, "OpenGL context could not be made: canvas \"GraphicCanvas\" draws with the raster painter.\n");
}

TEST_F(DelegateFixture, CanvasesAskingForOpenGLGetTheOpenGLDelegate) {
    // Registration changes a global maker, so the old one is kept and put back at the end.
    OpenGLDelegateMaker before = opengl_delegate_maker();
    register_opengl_canvas_delegate();
    canvas.set_delegate_flags(0x20);
    std::unique_ptr<GraphicCanvasDelegate> d(make_canvas_delegate(&canvas, false));
    EXPECT_NE(dynamic_cast<GraphicCanvasOpenGLDelegate_WIN32*>(d.get()), nullptr);
    // These flags do not ask for OpenGL, so the raster delegate is expected although the OpenGL
    // maker is registered.
    canvas.set_delegate_flags(9);
    d.reset(make_canvas_delegate(&canvas, false));
    EXPECT_NE(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(d.get()), nullptr);
    // Printing draws with the raster painter.
    canvas.set_delegate_flags(0x20);
    d.reset(make_canvas_delegate(&canvas, false));
    // The argument true asks for the printing painter; the canvas flags are the same ones that
    // chose OpenGL above.
    EXPECT_NE(dynamic_cast<GraphicCanvasGDIPainter_WIN32*>(d->inq_painter(true)), nullptr);
    opengl_delegate_maker() = before;
}

// A panel layout's canvas item ticked for OpenGL, realised in a panel window:
// its canvas draws through OpenGL where a context can be made, else through
// the raster painter with one line on standard error. The unticked item never
// asks for a context.
TEST_F(DelegateFixture, APanelsOpenGLCanvasItemGetsTheOpenGLDelegateWhereAContextCanBeMade) {
    constexpr int kGl = 1001, kPlain = 1002;
    const char* const layout = "OpenGL Canvas Panel";
    // Both items have the same size and differ in the last argument, which ticks OpenGL, so a
    // difference in their delegates comes from that.
    LayoutBuilder b(layout);
    b.add_graphic_canvas(kGl, "GL_CANVAS", true);
    b.add_graphic_canvas(kPlain, "PLAIN_CANVAS", false);
    b.add_resizing(kGl, 5, 5, kW, kH, -1, HCT_LEFT, VCT_TOP);
    b.add_resizing(kPlain, 60, 5, kW, kH, -1, HCT_LEFT, VCT_TOP);
    b.define_initial_size(120, 45);
    b.release_layout();
    OpenGLDelegateMaker before = opengl_delegate_maker();
    register_opengl_canvas_delegate();
    register_canvas_window_class();
    struct Case {
        bool refuse;
        const char* err;
    };
    const Case cases[] = {
        {false, ""},
        {true, "OpenGL context could not be made: canvas \"GraphicCanvas\" draws with the raster painter.\n"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.refuse);
        refuse = k.refuse;
        requests.clear();
        std::unique_ptr<PanelFormWindow> w(make_panel_window());
        PanelClient client;
        // The fallback message is written while the panel is attached and its canvases are made,
        // so the capture covers just that call.
        testing::internal::CaptureStderr();
        const bool attached = w->attach_panel("", layout, &client);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(attached);
        auto* gl = dynamic_cast<WindowGraphicCanvas*>(client.graphic_canvas(kGl));
        auto* plain = dynamic_cast<WindowGraphicCanvas*>(client.graphic_canvas(kPlain));
        ASSERT_NE(gl, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(gl->inq_window(), w.get());
        ASSERT_NE(gl->inq_cwnd(), nullptr);
        EXPECT_EQ(gl->inq_cwnd()->graphic_canvas(), gl);
        // There are two canvases but one request, so the plain item did not ask for a surface.
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(err, k.err);
        auto* opengl = dynamic_cast<GraphicCanvasOpenGLDelegate_WIN32*>(gl->inq_delegate());
        // Delegate and painter have to agree: both are OpenGL when the context was made, and the
        // delegate is the raster one when it was refused.
        EXPECT_EQ(opengl != nullptr, !k.refuse);
        EXPECT_EQ(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(gl->inq_delegate()) != nullptr, k.refuse);
        EXPECT_EQ(dynamic_cast<GraphicCanvasOpenGLPainter_WIN32*>(gl->inq_painter()) != nullptr, !k.refuse);
        EXPECT_NE(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(plain->inq_delegate()), nullptr);
        if (opengl) {
            // The panel's canvas draws into its context.
            frame(*opengl, 0, 0, 1);
            EXPECT_TRUE(near(shown(kW / 2, kH / 2), {0, 0, 255}));
        }
        // The client is declared after the window and so is destroyed before it; detaching here
        // keeps the window from holding a client that is gone.
        w->detach_panel(&client, false);
    }
    opengl_delegate_maker() = before;
}

// A canvas that fills itself red with a blue box: what its GL window shows.
struct BoxCanvas : WindowGraphicCanvas {
    // The fill is far larger than the window and gets cut off at its edges, so the canvas size
    // need not be known. The box covers x from 10 to 40 and y from 10 to 30.
    void draw_graphics(const QORRectangle&) override {
        GraphicCanvasPainter* p = inq_painter();
        if (!p) return;
        p->set_colour(1, 0, 0);
        p->device_fill_rectangle(0, 0, 10000, 10000);
        p->set_colour(0, 0, 1);
        p->device_fill_rectangle(10, 10, 30, 20);
    }
};

// Runs the whole path with a real Qt window: attach, show, redraw through the queue, then read the
// surface and the composed window. Where the platform gives no context the test skips itself.
TEST(OpenGLCanvasWindow, ACanvasWithTheOpenGLFlagsDrawsInItsWindow) {
    OpenGLDelegateMaker before = opengl_delegate_maker();
    register_opengl_canvas_delegate();
    struct Case {
        int flags;
        int double_level;
    };
    for (const Case& k : {Case{0x20, 1}, Case{0x10 | 2, 2}}) {
        SCOPED_TRACE(k.flags);
        // The survey result is filled in by hand and marked as done, so the case does not depend
        // on what the machine would report.
        pixel_format_survey_needed() = false;
        pixel_format_survey().double_level = k.double_level;
        BoxCanvas c;
        c.set_delegate_flags(k.flags);
        CanvasHostWidget w;
        w.resize(96, 64);
        w.set_graphic_canvas(&c);
        testing::internal::CaptureStderr();
        c.attach(nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        auto* d = dynamic_cast<GraphicCanvasOpenGLDelegate_WIN32*>(c.inq_delegate());
        // The skip leaves the test at once, so the globals are put back here as well as at the
        // end.
        if (!d) {
            opengl_delegate_maker() = before;
            pixel_format_survey_needed() = true;
            GTEST_SKIP() << "no OpenGL context on the platform \"" << qPrintable(QGuiApplication::platformName())
                         << "\" (" << err << ")";
        }
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Redraws are queued and Qt delivers window events in its loop, so several rounds of both
        // let the picture settle before it is read.
        for (int i = 0; i < 3; ++i) {
            CanvasRedrawQueue::instance().flush();
            pump_events_for(20);
        }
        int sw = 0, sh = 0;
        const std::vector<unsigned char> px = d->surface()->shown(sw, sh);
        ASSERT_EQ(sw, 96);
        ASSERT_EQ(sh, 64);
        // Same row flip as in the fixture: device row 20 of 64 is row 43 in the buffer.
        auto at = [&](int x, int y) {  // device y upwards
            const unsigned char* p = px.data() + (std::size_t(sh - 1 - y) * sw + x) * 4;
            return Rgb{p[0], p[1], p[2]};
        };
        // The point (20, 20) lies in the blue box and (70, 50) in the red around it.
        EXPECT_TRUE(near(at(20, 20), {0, 0, 255}));
        EXPECT_TRUE(near(at(70, 50), {255, 0, 0}));
        // This QImage uses the vector's memory without copying it, so px has to live until the
        // image is saved.
        QImage shot(px.data(), sw, sh, QImage::Format_RGBA8888);
        shot.save(KALDRA_TEST_OUTPUT "/opengl_canvas_window.png");
        // The window as the screen composes it.
        const QImage window = w.grab().toImage();
        // The grabbed image counts rows from the top, so device row 20 is row 63 - 20 = 43; blue
        // there shows that the GL picture reached the window.
        EXPECT_EQ(window.pixelColor(20, 63 - 20).blue(), 255);
        window.save(KALDRA_TEST_OUTPUT "/opengl_canvas_host.png");
        // The off-screen renderer works in the same process (distinct GL libraries).
        auto off = render(true, [](GraphicCanvasPainter& p) { p.set_colour(0, 1, 0); p.device_fill_rectangle(0, 0, 64, 64); });
        // The off-screen render made its own context current, so the next check makes sure that
        // the window's surface still works after the switch.
        ASSERT_TRUE(off);
        EXPECT_TRUE(near(device_pixel(*off, 5, 5), {0, 255, 0}));
        // And the window's context still answers after it.
        EXPECT_NE(d->surface()->renderer(), "");
    }
    opengl_delegate_maker() = before;
    // Marks the survey as needed again, so the values set by hand do not reach later tests.
    pixel_format_survey_needed() = true;
}

}  // namespace
