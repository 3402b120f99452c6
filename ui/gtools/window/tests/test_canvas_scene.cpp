// A canvas with a grid, markers and an image in an MDI child, driven by Qt
// pointer events through the host widget: presses add markers where they
// land, drags move the image; the screen picture is checked by pixel probes
// and saved as a PNG.
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "DisplayGrid.h"
#include "DisplayMarker.h"
#include "FakeGraphicTool.h"
#include "GraphicCanvasPainter.h"
#include "MDIChildWindow.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "QtTestEnv.h"
#include "StatusWindowHost.h"
#include "WindowController.h"
#include "WindowGraphicCanvas.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFF, kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr int kFilledBox = 1000;  // any type without a marker of its own

// A uniform red square drawn into its world bounds.
struct ImageGraphic : DisplayGraphic {
    QORPixmap pixmap{40, 40, QORPixmap::type_for(3, 8)};
    ImageGraphic() {
        if (!pixmap.allocate_data()) return;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                unsigned char* p = pixmap.row(y) + 3 * x;
                p[0] = 255, p[1] = 0, p[2] = 0;
            }
    }
    void draw(const QORRectangle&) override {
        if (GraphicCanvasPainter* p = inq_painter()) p->draw_image_in_world_rect(pixmap, bounds(), 0);
    }
    void attached() override {}
    void move_to(const Vector2& at) {
        damage();
        bounds() = QORRectangle(at, Vector2(at.x + 40, at.y + 40));
        damage();
    }
};

// Green filled boxes at world points; covers the whole world so it always draws.
struct MarkerGraphic : DisplayGraphic {
    std::vector<Vector2> points;
    MarkerGraphic() { bounds() = QORRectangle(Vector2(-1e6, -1e6), Vector2(1e6, 1e6)); }
    void draw(const QORRectangle&) override {
        GraphicCanvasPainter* p = inq_painter();
        if (!p) return;
        p->set_colour(0.0, 1.0, 0.0);
        for (const Vector2& at : points) display_marker_for_type(kFilledBox).draw(*inq_canvas(), at);
    }
    void attached() override {}
    void add(const Vector2& at) {
        points.push_back(at);
        inq_canvas()->damage_rect(QORRectangle(Vector2(at.x - 5, at.y - 5), Vector2(at.x + 5, at.y + 5)));
    }
};

// A press on the image starts moving it; any other press drops a marker.
struct SceneTool : FakeGraphicTool {
    ImageGraphic* image;
    MarkerGraphic* markers;
    bool moving = false;
    Vector2 grab;
    SceneTool(ImageGraphic* i, MarkerGraphic* m) : FakeGraphicTool(1, nullptr), image(i), markers(m) {}
    void press(GraphicEvent& e) override {
        moving = image->inq_bounds_rect().contains(e.position);
        if (moving)
            grab = Vector2(e.position.x - image->bounds().min_x(), e.position.y - image->bounds().min_y());
        else
            markers->add(e.position);
    }
    void drag(GraphicEvent& e) override {
        if (moving) image->move_to(Vector2(e.position.x - grab.x, e.position.y - grab.y));
    }
    void release(GraphicEvent&) override { moving = false; }
};

struct SceneController : WindowController {
    ControllerTool* create_tool(int) override { return nullptr; }
};

class CanvasScene : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        MDIChildWindow::reset_shared_menu();
        saved = window_host();
        window_host() = &host;
        area.resize(520, 420);
        area.show();
        view = new CanvasHostWidget;
        view->set_graphic_canvas(&canvas);
        child = std::make_unique<MDIChildWindow>(&area);
        child->set_view(view);
        ASSERT_TRUE(child->create(nullptr, "Scene", 128, WindowRect{0, 0, 440, 340}));
        child->create_status_bar(nullptr, 0);
        canvas.attach(child.get());
        DisplayGrid* grid = canvas.inq_grid();
        grid->set_visible(true);
        grid->set_spacing(Vector2(50, 50));
        grid->set_colours(QORColour(0.0, 0.0, 1.0), QORColour(0.0, 0.0, 1.0));
        canvas.add_graphic(image = new ImageGraphic);
        image->move_to(Vector2(120, 120));
        canvas.add_graphic(markers = new MarkerGraphic);
        child->set_controller(&controller);
        controller.set_window(child.get());
        controller.set_tool(new SceneTool(image, markers));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        settle();
    }
    void TearDown() override {
        controller.set_tool(nullptr);
        child->set_controller(nullptr);
        view->set_graphic_canvas(nullptr);
        canvas.clear_graphics();
        child.reset();
        window_host() = saved;
        MDIChildWindow::reset_shared_menu();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            CanvasRedrawQueue::instance().flush();
            pump_events_for(10);
        }
    }
    // The widget point of a world point (the view is the identity, y up).
    QPoint widget_at(double x, double y) const { return QPoint(int(x), view->height() - int(y)); }
    QRgb shown(double x, double y) const {
        const QPoint p = widget_at(x, y);
        return view->front().pixel(p.x(), p.y()) & 0xFFFFFF;
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }

    StatusWindowHost host;
    WindowHost* saved = nullptr;
    QMdiArea area;
    WindowGraphicCanvas canvas;
    CanvasHostWidget* view = nullptr;
    std::unique_ptr<MDIChildWindow> child;
    SceneController controller;
    ImageGraphic* image = nullptr;
    MarkerGraphic* markers = nullptr;
};

TEST_F(CanvasScene, PointerEventsEditTheSceneOnScreen) {
    struct Probe {
        double x, y;
        QRgb colour;
    };
    const auto check = [&](const char* step, std::initializer_list<Probe> probes) {
        SCOPED_TRACE(step);
        for (const Probe& p : probes) EXPECT_EQ(shown(p.x, p.y), p.colour) << p.x << ", " << p.y;
    };
    ASSERT_GE(view->width(), 300);
    ASSERT_GE(view->height(), 250);
    check("first picture", {{50, 30, kBlue}, {55, 30, kWhite}, {30, 100, kBlue}, {30, 105, kWhite},
                            {140, 140, kRed}, {121, 121, kRed}, {159, 159, kRed}, {115, 140, kWhite}, {165, 140, kWhite}});

    // Two clicks off the image drop markers where they land, with device y up.
    for (QPoint at : {widget_at(80, 60), widget_at(220, 190)}) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    ASSERT_EQ(markers->points.size(), 2u);
    EXPECT_EQ(markers->points[0].x, 80);
    EXPECT_EQ(markers->points[0].y, 60);
    check("markers", {{80, 60, kGreen}, {81, 59, kGreen}, {220, 190, kGreen}, {80, 70, kWhite}, {140, 140, kRed}});

    // A drag from the image's centre by (+60, -40) moves it; the old place is bare.
    const QPoint from = widget_at(140, 140);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k) {
        send(QEvent::MouseMove, from + QPoint(15 * k, 10 * k), Qt::LeftButton);
        settle();
    }
    send(QEvent::MouseButtonRelease, from + QPoint(60, 40), Qt::NoButton);
    settle();
    EXPECT_EQ(image->inq_bounds_rect().min_x(), 180);
    EXPECT_EQ(image->inq_bounds_rect().min_y(), 80);
    EXPECT_EQ(markers->points.size(), 2u);  // the press on the image dropped none
    check("moved image", {{200, 100, kRed}, {181, 81, kRed}, {219, 119, kRed}, {140, 140, kWhite},
                          {125, 125, kWhite}, {80, 60, kGreen}, {220, 190, kGreen}, {150, 30, kBlue}});
    // The front image is what the widget shows.
    const QImage grabbed = view->grab().toImage();
    const QPoint red = widget_at(200, 100);
    EXPECT_EQ(grabbed.pixel(red) & 0xFFFFFF, kRed);
    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    EXPECT_TRUE(area.grab().toImage().save(QStringLiteral(KALDRA_TEST_OUTPUT "/canvas_scene.png")));
}

}  // namespace
