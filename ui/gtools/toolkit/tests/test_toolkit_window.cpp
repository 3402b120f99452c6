// A graphic window on screen (offscreen platform): 200 graphics on a tinted
// background, driven through the host widget and its scroll bars by Qt
// events, with the picture checked by pixel probes after each step.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "CanvasFillGraphic.h"
#include "CanvasHostWidget.h"
#include "CanvasScroller.h"
#include "QtTestEnv.h"
#include "ToolkitFixture.h"
#include "WindowGraphicCanvas.h"

namespace {

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kTint = 0xE5E5FF;  // background (0.9, 0.9, 1)

struct ShownWindow : GraphicWindow {
    WindowGraphicCanvas* shown = nullptr;
    GraphicCanvas* canvas() const override { return shown; }
};

class ToolkitWindow : public ::testing::Test {
protected:
    ToolkitHost host;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped{&alerts};
    QWidget frame;
    CanvasHostWidget* view = nullptr;
    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
    std::unique_ptr<ShownWindow> window;
    std::unique_ptr<WindowGraphicCanvas> canvas;
    std::unique_ptr<GraphicToolkit> toolkit;

    void SetUp() override {
        test_app();
        reset_graphic_toolkit_state();
        window_host() = &host;
        view = new CanvasHostWidget(&frame);
        view->setGeometry(0, 0, 400, 300);
        vbar = new QScrollBar(Qt::Vertical, &frame);
        vbar->setGeometry(400, 0, 16, 300);
        hbar = new QScrollBar(Qt::Horizontal, &frame);
        hbar->setGeometry(0, 300, 400, 16);
        frame.resize(416, 316);

        window = std::make_unique<ShownWindow>();
        host.active = window.get();
        canvas = std::make_unique<WindowGraphicCanvas>();
        window->shown = canvas.get();
        view->set_graphic_canvas(canvas.get());
        canvas->attach(window.get());
        canvas->set_background(new CanvasColourStyle(QORColour(0.9, 0.9, 1.0)));
        canvas->set_scroller(new CanvasScroller(canvas.get(), hbar, vbar));
        toolkit = std::make_unique<GraphicToolkit>();
        toolkit->set_window(window.get());
        window->set_controller(toolkit.get());
        // 20 x 10 squares of 20, every 40 from (10, 10): the last ends at (790, 390).
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 20; ++i) {
                const Vector2 at(10 + 40 * i, 10 + 40 * j);
                canvas->add_graphic(new RectGraphic(QORRectangle(at, Vector2(at.x + 20, at.y + 20)), j * 20 + i));
            }
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        settle();
    }
    void TearDown() override {
        window->set_controller(nullptr);
        toolkit.reset();
        view->set_graphic_canvas(nullptr);
        canvas.reset();
        window.reset();
        window_host() = nullptr;
        CanvasRedrawQueue::instance().flush();
        reset_graphic_toolkit_state();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            CanvasRedrawQueue::instance().flush();
            pump_events_for(10);
        }
    }
    // The shown colour at a device point (y up from the bottom edge).
    QRgb at_device(double x, double y) const {
        return view->front().pixel(int(x), view->height() - 1 - int(y)) & 0xFFFFFF;
    }
    QRgb at_world(double x, double y) const {
        const Vector2 d = canvas->world_to_canvas(Vector2(x, y));
        return at_device(d.x, d.y);
    }
    // A widget point (y down) for a device one.
    QPoint widget_point(double x, double y) const { return QPoint(int(x), view->height() - int(y)); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    void drag_widget(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        settle();
    }
};

}  // namespace

TEST_F(ToolkitWindow, ZoomPanBandSelectPasteDeleteAndScrollShowInThePicture) {
    EXPECT_EQ(at_world(20, 20), kRed);
    EXPECT_EQ(at_world(40, 20), kTint);

    // Zoom in by a click on the first square: scale 2 about it.
    toolkit->select_tool(GraphicToolkit::kZoomInTool);
    const QPoint first = widget_point(20, 20);
    mouse(QEvent::MouseButtonPress, first, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, first, Qt::NoButton);
    settle();
    EXPECT_EQ(canvas->inq_scale(), 2.0);
    EXPECT_EQ(at_device(200, 150), kRed);
    EXPECT_EQ(at_device(224, 150), kTint);  // world x 32, between squares

    // Pan 40 pixels to the left: the square follows the pointer.
    toolkit->select_tool(GraphicToolkit::kPanTool);
    drag_widget(widget_point(200, 150), widget_point(160, 150));
    EXPECT_EQ(at_device(165, 150), kRed);
    EXPECT_EQ(at_device(205, 150), kTint);

    // Home, then a band over the first two squares of the bottom row.
    toolkit->run_action(GraphicToolkit::kHomeView);
    toolkit->select_tool(GraphicToolkit::kSelectTool);
    drag_widget(widget_point(2, 2), widget_point(75, 35));
    ASSERT_EQ(canvas->inq_selection().size(), 2u);
    EXPECT_EQ(at_world(20, 20), kBlue);
    EXPECT_EQ(at_world(60, 20), kBlue);
    EXPECT_EQ(at_world(100, 20), kRed);

    // Copy and paste twice: the second paste lands 8 (2 % of 400) down and right.
    toolkit->run_action(GraphicToolkit::kCopy);
    toolkit->run_action(GraphicToolkit::kPaste);
    toolkit->run_action(GraphicToolkit::kPaste);
    settle();
    EXPECT_EQ(at_world(12, 12), kRed);   // the first paste, no longer selected
    EXPECT_EQ(at_world(35, 35), kBlue);  // the second, selected
    EXPECT_EQ(at_world(42, 20), kTint);

    // Delete the second paste: the scripted answer is yes.
    toolkit->run_action(GraphicToolkit::kDelete);
    settle();
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(at_world(35, 35), kTint);
    EXPECT_EQ(at_world(12, 12), kRed);

    // The horizontal bar shows half the width; to its end shows the right edge.
    EXPECT_EQ(hbar->pageStep(), 506);  // 400 of 790
    EXPECT_EQ(at_device(370, 20), kRed);
    hbar->triggerAction(QAbstractSlider::SliderToMaximum);
    settle();
    EXPECT_EQ(canvas->inq_origin().x, 390);
    EXPECT_EQ(at_device(390, 20), kRed);   // world 780
    EXPECT_EQ(at_device(370, 20), kTint);  // world 760
    EXPECT_EQ(hbar->value(), hbar->maximum());  // the box at the end of the bar

    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    EXPECT_TRUE(view->front().save(QStringLiteral(KALDRA_TEST_OUTPUT "/toolkit_window_scrolled.png")));
}
