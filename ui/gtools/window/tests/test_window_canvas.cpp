/*
 * Drives canvas host widgets with synthetic Qt events and checks what comes out at the canvas and
 * in the front image. The usual path is Qt event, host widget, canvas override, recorded list,
 * which the test then reads. Other tests cover the choice of a drawing delegate, the ownership of
 * canvases that a control makes for itself, and the copying of a surface to the front image. The
 * pixel format survey, the tracked host and the glyph canvas maker are process-wide, so a test
 * that changes one must leave it fit for the next test.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "CanvasDelegateChoice.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "QORWindow.h"
#include "WidgetClasses.h"
#include "QtTestEnv.h"
#include "ToolController.h"
#include "ToolbarPeer.h"
#include "WindowGraphicCanvas.h"

namespace {

// Records what reaches it and counts its redraws.
struct ProbeCanvas : WindowGraphicCanvas {
    // Holds copies in order of arrival, with presses, releases, wheel turns and moves in one list,
    // so a test can index it after the event objects are gone. Leaves are counted apart and do not
    // shift the indexes.
    std::vector<GraphicEvent> events;
    int redraws = 0;
    void pointer_pressed(GraphicEvent& e) override { events.push_back(e); }
    void pointer_released(GraphicEvent& e) override { events.push_back(e); }
    void wheel_turned(GraphicEvent& e) override { events.push_back(e); }
    void pointer_moved(GraphicEvent& e) override { events.push_back(e); }
    void pointer_left() override { ++leaves; }
    bool key_pressed(GraphicKeyEvent& e) override {
        keys.push_back(e);
        // The return value tells the host whether the key was taken; press and release give the
        // same answer.
        return takes_keys;
    }
    bool key_released(GraphicKeyEvent& e) override {
        keys.push_back(e);
        return takes_keys;
    }
    int leaves = 0;
    std::vector<GraphicKeyEvent> keys;
    bool takes_keys = true;
    // Counts first, then lets the base class draw, since the expose test also reads the pixels
    // that the drawing produces.
    void draw_rect(const QORRectangle& r) override {
        ++redraws;
        WindowGraphicCanvas::draw_rect(r);
    }
};

TEST(CanvasDelegateChoice, FlagsAndSurveyChooseTheDelegate) {
    struct Case {
        int flags;
        bool force_gdi;
        int double_level;
        CanvasDelegateKind kind;
    };
    // Flag 0x20 gives OpenGL here unless force_gdi overrides it. With 0x10 the survey decides:
    // together with 2 the double level counts, so level 1 gives raster and level 2 OpenGL. Without
    // 2 the raised double level makes no difference. No flags at all gives OpenGL.
    const Case cases[] = {
        {9, false, 1, CanvasDelegateKind::Raster},
        {0x20, false, 1, CanvasDelegateKind::OpenGL},
        {0x20 | 8, false, 1, CanvasDelegateKind::OpenGL},
        {0x20 | 8, true, 1, CanvasDelegateKind::Raster},
        {0x22, false, 1, CanvasDelegateKind::OpenGL},
        {0x10 | 2, false, 1, CanvasDelegateKind::Raster},
        {0x10 | 2, false, 2, CanvasDelegateKind::OpenGL},
        {0x10, false, 2, CanvasDelegateKind::Raster},  // single-buffered level stays 1
        {0, false, 1, CanvasDelegateKind::OpenGL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Each case starts from a default survey and changes the double level alone.
        PixelFormatSurvey s;
        s.double_level = c.double_level;
        EXPECT_EQ(choose_canvas_delegate(c.flags, c.force_gdi, s), c.kind);
    }
}

TEST(CanvasDelegateChoice, SurveyRunsOnceAndIsFixed) {
    // Forcing the flag makes the test independent of any survey an earlier test caused. The level
    // is set to 2 because the survey itself yields 1, so finding 1 afterwards proves that it ran.
    pixel_format_survey_needed() = true;
    pixel_format_survey().double_level = 2;
    ProbeCanvas a, b;
    std::unique_ptr<GraphicCanvasDelegate> da(make_canvas_delegate(&a, false));
    EXPECT_FALSE(pixel_format_survey_needed());
    EXPECT_EQ(pixel_format_survey().double_level, 1);  // the fixed rule, not the machine
    pixel_format_survey().double_level = 2;
    // The needed flag is now false, so making a second delegate must leave the planted 2 alone.
    std::unique_ptr<GraphicCanvasDelegate> db(make_canvas_delegate(&b, false));
    EXPECT_EQ(pixel_format_survey().double_level, 2);  // not surveyed again
    // Without an OpenGL module, a canvas asking for it draws with the raster delegate.
    b.set_delegate_flags(0x22);
    std::unique_ptr<GraphicCanvasDelegate> dc(make_canvas_delegate(&b, false));
    EXPECT_NE(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(dc.get()), nullptr);
    // Puts the shared survey back to its defaults, so the planted level does not reach later
    // tests.
    pixel_format_survey() = PixelFormatSurvey();
}

TEST(WindowGraphicCanvas, DeviceSizeIsPositiveAndMissedWorldShowsEmpty) {
    ProbeCanvas c;
    // The second and fourth arguments span the width, |-80 - 0| = 80, and the first and third the
    // height, |0 - (-50)| = 50. Both differences are negative or reversed in places, yet the sizes
    // come out positive.
    c.set_device_rect(QORRectangle(-50.0, 0.0, 0.0, -80.0));  // not normalised: negative size
    EXPECT_EQ(c.inq_device_rect().width(), 80);
    EXPECT_EQ(c.inq_device_rect().height(), 50);
    EXPECT_EQ(c.inq_device_size_rect(), QORRectangle(Vector2(0, 0), Vector2(80, 50)));
    EXPECT_FALSE(c.is_ready());  // no delegate
    EXPECT_EQ(c.inq_painter(), nullptr);
}

TEST(CanvasHostWidget, PointerInputArrivesWithDeviceYUpwards) {
    ProbeCanvas c;
    CanvasHostWidget w;
    w.resize(300, 200);
    w.set_graphic_canvas(&c);
    // Attaching to no window is enough here: input goes through the host widget.
    c.attach(nullptr);
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    // Built by hand to fix the angle delta at -120, one notch towards the user, which must arrive
    // unchanged as wheel_delta.
    QWheelEvent wheel(QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &wheel);
    ASSERT_EQ(c.events.size(), 3u);
    EXPECT_EQ(c.events[0].kind, GraphicEvent::kButtonDown);
    EXPECT_EQ(c.events[0].position.x, 10);
    // Qt counts y down from the top and the canvas counts up from the bottom: 200 - 30 = 170. The
    // x stays 10.
    EXPECT_EQ(c.events[0].position.y, 170);
    EXPECT_EQ(c.events[1].kind, GraphicEvent::kButtonUp);
    EXPECT_EQ(c.events[1].button, GraphicEvent::kLeft);
    EXPECT_EQ(c.events[2].kind, GraphicEvent::kWheel);
    EXPECT_EQ(c.events[2].wheel_delta, -120);
}

TEST(CanvasHostWidget, OneExposeGivesOneRedrawAndItsOwnPaintsOnlyBlit) {
    ProbeCanvas c;
    CanvasHostWidget w;
    w.resize(120, 90);
    w.set_graphic_canvas(&c);
    c.attach(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 5; ++i) {
        CanvasRedrawQueue::instance().flush();
        pump_events_for(20);
    }
    // Still one after five rounds of flushing and event handling, so putting the finished image on
    // screen does not queue another redraw.
    EXPECT_EQ(c.redraws, 1);
    EXPECT_EQ(w.exposes(), 1);
    // The white background reached the front image.
    EXPECT_EQ(w.front().pixel(60, 45) & 0xFFFFFF, 0xFFFFFFu);
}

// Sends the move straight to the widget with no button held, so the result does not depend on
// where the real cursor is.
void move_pointer(QWidget& w, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

TEST(CanvasHostWidget, LeaveTrackingFollowsThePointerAcrossCanvases) {
    ProbeCanvas ca, cb;
    CanvasHostWidget a, b;
    a.resize(100, 100);
    b.resize(100, 100);
    a.set_graphic_canvas(&ca);
    b.set_graphic_canvas(&cb);
    move_pointer(a, QPoint(5, 5));
    // One pointer serves all hosts: it names the host whose leave is being watched, and a move
    // over another host takes it over.
    EXPECT_EQ(CanvasHostWidget::tracked(), &a);
    move_pointer(b, QPoint(5, 5));
    EXPECT_EQ(CanvasHostWidget::tracked(), &b);
    ASSERT_EQ(ca.events.size(), 1u);
    EXPECT_EQ(ca.events[0].kind, GraphicEvent::kMove);
    // A leave of the host no longer watched still reaches its canvas.
    leave(a);
    EXPECT_EQ(ca.leaves, 1);
    // A late leave from a must not clear the tracking that b has taken over; b's own leave does
    // clear it.
    EXPECT_EQ(CanvasHostWidget::tracked(), &b);
    leave(b);
    EXPECT_EQ(cb.leaves, 1);
    EXPECT_EQ(CanvasHostWidget::tracked(), nullptr);
    move_pointer(a, QPoint(5, 5));
    // Takes the canvas away while a is the tracked host, the state in which a is then destroyed.
    a.set_graphic_canvas(nullptr);
}

TEST(CanvasHostWidget, TrackedHostIsForgottenWhenDestroyed) {
    ProbeCanvas c;
    {
        // The inner block ends the widget's life while the canvas lives on. Without the reset on
        // destruction, tracked() would point at a dead widget.
        CanvasHostWidget w;
        w.set_graphic_canvas(&c);
        move_pointer(w, QPoint(1, 1));
        EXPECT_EQ(CanvasHostWidget::tracked(), &w);
    }
    EXPECT_EQ(CanvasHostWidget::tracked(), nullptr);
}

TEST(CanvasHostWidget, KeysReachTheCanvasAsKeyEvents) {
    ProbeCanvas c;
    CanvasHostWidget w;
    w.set_graphic_canvas(&c);
    QTest::keyPress(&w, Qt::Key_Left);
    QTest::keyRelease(&w, Qt::Key_Left);
    ASSERT_EQ(c.keys.size(), 2u);
    EXPECT_EQ(c.keys[0].kind, GraphicKeyEvent::kKeyDown);
    // The canvas receives its own code for the left arrow, 20, not Qt's Key_Left value.
    EXPECT_EQ(c.keys[0].key_code, 20);
    EXPECT_EQ(c.keys[1].kind, GraphicKeyEvent::kKeyUp);
    EXPECT_EQ(c.keys[0].canvas, &c);
}

TEST(CanvasHostWidget, FormsMakeCanvasControlsByClassName) {
    EXPECT_TRUE(register_canvas_window_class());
    EXPECT_TRUE(register_canvas_window_class());  // the first answer again
    QWidget form;
    // The control has two owners, this pointer and the form as its parent. It is declared after
    // the form, so it goes first and takes itself off the form's list of children; the other order
    // would delete it twice.
    std::unique_ptr<QWidget> control(make_widget_of_class(QStringLiteral("GraphicCanvasHWND"), &form));
    EXPECT_NE(dynamic_cast<CanvasHostWidget*>(control.get()), nullptr);
    EXPECT_EQ(control->parentWidget(), &form);
    // What a form's code finds as the host of a control.
    QWidget plain;
    CanvasHostWidget host;
    const struct {
        QWidget* control;
        // The host expected for each control: a canvas host answers with itself, while plain
        // widgets, the form and null give null. The form gives null although it contains a host,
        // so children are not searched.
        CanvasHostWidget* host;
    } cases[] = {{control.get(), static_cast<CanvasHostWidget*>(control.get())}, {&host, &host},
                 {&plain, nullptr}, {&form, nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(CanvasHostWidget::of(c.control), c.host) << c.control;
}

// What the glyph library's maker would make; counts its destructions.
int g_stand_ins_gone = 0;
struct GlyphStandIn : ProbeCanvas {
    ~GlyphStandIn() override { ++g_stand_ins_gone; }
};
WindowGraphicCanvas* make_stand_in() { return new GlyphStandIn; }

TEST(CanvasHostWidget, CanvasControlsMakeOwnAndAttachTheirCanvas) {
    struct Case {
        bool graphic, opengl, glyph_maker;
        bool made, glyph;
        int flags;
    };
    // A graphic control gets a plain canvas even when a glyph maker is set, as the first row
    // shows; otherwise the maker is used, and with no maker there is no canvas. The opengl flag
    // picks the canvas flags: 34 is the 0x22 that asks for OpenGL in the delegate table above, 9
    // the raster entry.
    const Case cases[] = {
        {true, false, true, true, false, 9},
        {true, true, false, true, false, 34},
        {false, false, true, true, true, 9},
        {false, true, true, true, true, 34},
        {false, false, false, false, false, 0},  // no glyph library: no canvas
    };
    // Declared ahead of the hosts, so the owner window outlives the canvases that refer to it.
    QORWindow owner;
    for (const Case& c : cases) {
        // The three switches become decimal digits, so a failure marked 101 means graphic on,
        // opengl off, maker set.
        SCOPED_TRACE(c.graphic * 100 + c.opengl * 10 + c.glyph_maker);
        glyph_canvas_maker() = c.glyph_maker ? &make_stand_in : nullptr;
        const int gone = g_stand_ins_gone;
        {
            CanvasHostWidget host;
            host.resize(40, 30);
            host.make_canvas(c.graphic, c.opengl, &owner);
            WindowGraphicCanvas* canvas = host.graphic_canvas();
            EXPECT_EQ(host.canvas(), canvas);
            ASSERT_EQ(canvas != nullptr, c.made);
            // Leaves the block and the whole case, skipping the destruction count, as no canvas
            // was made.
            if (!canvas) continue;
            EXPECT_EQ(dynamic_cast<GlyphStandIn*>(canvas) != nullptr, c.glyph);
            EXPECT_EQ(canvas->inq_flags(), c.flags);
            EXPECT_EQ(canvas->inq_window(), &owner);
            EXPECT_EQ(canvas->inq_cwnd(), &host);
            // Attached: a delegate (the raster one, no OpenGL module here) over the widget's size.
            EXPECT_NE(dynamic_cast<GraphicCanvasGDIDelegate_WIN32*>(canvas->inq_delegate()), nullptr);
            EXPECT_EQ(canvas->inq_device_rect(), QORRectangle(Vector2(0, 0), Vector2(40, 30)));
        }
        EXPECT_EQ(g_stand_ins_gone - gone, int(c.glyph));  // owned: gone with the control
    }
    // A new canvas replaces the one made before, which goes at once.
    glyph_canvas_maker() = &make_stand_in;
    CanvasHostWidget host;
    host.make_canvas(false, false, &owner);
    const int gone = g_stand_ins_gone;
    host.make_canvas(true, false, &owner);
    EXPECT_EQ(g_stand_ins_gone, gone + 1);
    EXPECT_EQ(dynamic_cast<GlyphStandIn*>(host.graphic_canvas()), nullptr);
    // The maker is process-wide, so it is cleared again for the tests that follow.
    glyph_canvas_maker() = nullptr;
}

// Notes where it was asked to pop up.
struct PopUpBar : ToolbarPeer {
    std::vector<QPoint> pops;
    void set_checked(int, bool) override {}
    void set_enabled(int, bool) override {}
    void set_active(bool) override {}
    void show_states(const WindowController&) override {}
    // Returning true reports that the toolbar was shown, which the host turns into an accepted
    // menu event.
    bool pop_up_at(int x, int y) override {
        pops.emplace_back(x, y);
        return true;
    }
};

struct BarHandler : ToolController {
    ControllerTool* create_tool(int) override { return nullptr; }
};

TEST(CanvasHostWidget, RightButtonPopsTheControllersToolbarAtThePointer) {
    ProbeCanvas c;
    CanvasHostWidget w;
    w.resize(100, 100);
    w.set_graphic_canvas(&c);
    BarHandler handler;
    c.set_event_handler(&handler);
    // Returns whether the host accepted the event. Qt events start out accepted, so a false answer
    // means the host actively passed it on. The widget position (10, 20) and the screen position
    // (310, 420) differ on purpose, to show that the toolbar gets the screen one.
    auto menu = [&w] {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 20), QPoint(310, 420));
        QApplication::sendEvent(&w, &e);
        return e.isAccepted();
    };
    // Without a toolbar the menu event goes on to the parent.
    EXPECT_FALSE(menu());
    PopUpBar bar;
    handler.set_toolbar(&bar);
    EXPECT_TRUE(menu());
    EXPECT_EQ(bar.pops, (std::vector<QPoint>{QPoint(310, 420)}));
    EXPECT_TRUE(c.events.empty());  // the right button is no pointer event
    // The canvas was declared before the handler and outlives it, so the link is cut before the
    // handler is destroyed.
    c.set_event_handler(nullptr);
}

}  // namespace

// Presenting copies exactly the rectangle's pixels into the front image,
// whatever the surface's format, and leaves the rest alone.
TEST(CanvasHostWidget, PresentCopiesOnlyTheRectangle) {
    struct Case {
        QImage::Format format;
        QRect rect;
    };
    // The rectangles cover the whole surface, an inner part and the last pixel in the corner. The
    // 16-bit case repeats the inner part with a surface that has to be converted on the way.
    const Case cases[] = {
        {QImage::Format_RGB32, QRect(0, 0, 64, 48)},
        {QImage::Format_RGB32, QRect(5, 7, 20, 11)},
        {QImage::Format_RGB32, QRect(63, 47, 1, 1)},
        {QImage::Format_RGB16, QRect(5, 7, 20, 11)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rect.x() * 1000 + int(k.format));
        CanvasHostWidget w;
        w.resize(64, 48);
        // The surface has the widget's size. In RGB32 no two pixels share a colour, since red
        // rises with x up to 252 and green with y up to 235, so a copy shifted by a single pixel
        // would show.
        QImage surface(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) surface.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) & 0xFF));
        surface = surface.convertToFormat(k.format);
        w.present(surface, k.rect);
        // The 16-bit format drops the low bits of each colour, so the expected pixels come from
        // the converted surface, not from the original gradient.
        const QImage shown = surface.convertToFormat(QImage::Format_RGB32);
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb want = k.rect.contains(x, y) ? shown.pixel(x, y) : qRgb(255, 255, 255);
                // Adds one for each mismatch, so a bad copy fails once with a count instead of up
                // to 3072 times.
                wrong += w.front().pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}
