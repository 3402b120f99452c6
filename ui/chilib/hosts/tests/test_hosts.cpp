// Panel hosts on Qt (form window, canvas window, property page) and the bars
// that cannot be closed.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "ControlResizer.h"
#include "GraphicTool.h"
#include "LayoutBuilder.h"
#include "NoCloseBars.h"
#include "PanelControls.h"
#include "PanelCanvasWindow.h"
#include "PanelClient.h"
#include "PanelFormWindow.h"
#include "PanelPropertyPage.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "TestCanvas.h"
#include "WidgetClasses.h"
#include "WindowController.h"

namespace {

const char* kLayout = "HostsTestPanel";
constexpr int kOk = 1001;

void register_layout() {
    // The setup runs before each test, but the layout is defined once for the process.
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_button(kOk, "OK_BUTTON", "OK");
    // Keeps its distance from the right and bottom edges.
    b.add_resizing(kOk, 200, 100, 80, 24, -1, 1, 1, true);
    // With the button at 200, 100 and 80 by 24 in size, this leaves 300 - 280 = 20 to its right
    // and 140 - 124 = 16 below it, the distances the tests look for.
    b.define_initial_size(300, 140);
    b.release_layout();
}

struct Client : PanelClient {
    bool allow = true;
    int asked = 0;
    // Starts as a marker that is never dereferenced, so a test can tell being handed a null canvas
    // from not being called at all.
    GraphicCanvas* canvas = reinterpret_cast<GraphicCanvas*>(1);
    bool may_close() override {
        ++asked;
        return allow;
    }
    void canvas_attached(GraphicCanvas* c) override { canvas = c; }
};

class Hosts : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        register_layout();
        // The main window takes ownership of the area and deletes it.
        main.setCentralWidget(area);
        main.resize(800, 600);
        main.show();
    }
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
};

TEST_F(Hosts, FormWindowTakesItsNameAndGrowsToThePanel) {
    PanelFormWindow* w = make_panel_window(area);
    EXPECT_EQ(w->frame()->windowTitle(), PanelFormWindow::kDefaultTitle);
    EXPECT_EQ(w->frame()->size(), QSize(100, 100));
    Client client;
    // Attaching the first panel gives the window its layout name, which also replaces the default
    // title.
    ASSERT_TRUE(w->attach_panel("HostsForm", kLayout, &client));
    EXPECT_EQ(w->frame()->windowTitle(), "HostsForm");
    EXPECT_EQ(w->layout_name(), QORString("HostsForm"));
    w->frame()->show();
    pump_events_for(0);
    // At least, not exactly: the frame may need more room than the panel's 300 by 140. The checks
    // below therefore measure distances from the view's edges instead of fixed positions.
    EXPECT_GE(w->form_view()->width(), 300);
    EXPECT_GE(w->form_view()->height(), 140);

    // Growing the frame keeps the button at its distance from the corner.
    w->frame()->resize(w->frame()->width() + 50, w->frame()->height() + 30);
    pump_events_for(0);
    QWidget* ok = static_cast<QtPanelPeer*>(client.peer())->control(kOk);
    EXPECT_EQ(w->form_view()->width() - (ok->x() + ok->width()), 20);
    EXPECT_EQ(w->form_view()->height() - (ok->y() + ok->height()), 16);
    delete w;
}

TEST_F(Hosts, FormWindowClosesOnlyWhenEveryClientAgrees) {
    PanelFormWindow* w = make_panel_window(area);
    Client client;
    ASSERT_TRUE(w->attach_panel("HostsClose", kLayout, &client));
    w->frame()->show();
    client.allow = false;
    // The refusal leaves everything as it was: the frame visible and the panel still attached.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->frame()->isVisible());
    EXPECT_EQ(w->peer_count(), 1);
    EXPECT_NE(client.peer(), nullptr);

    client.allow = true;
    // An accepted close hides the frame, detaches the panel and with it clears the layout name.
    // The window object itself lives on until it is deleted below.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->frame()->isVisible());
    EXPECT_EQ(w->peer_count(), 0);
    EXPECT_EQ(client.peer(), nullptr);
    EXPECT_EQ(w->layout_name(), QORString(""));
    delete w;
}

TEST_F(Hosts, CanvasWindowHidesOnCloseAndKeepsItsBar) {
    Client client;
    PanelCanvasWindow* w = make_canvas_window("HostsCanvas", kLayout, &client, area);
    EXPECT_EQ(client.canvas, nullptr);  // handed the window's canvas: none without the canvas toolkit
    EXPECT_EQ(w->frame()->windowTitle(), "HostsCanvas");
    EXPECT_EQ(w->control_bar()->windowTitle(), PanelCanvasWindow::kBarTitle);
    EXPECT_EQ(w->control_bar()->objectName(), "140");
    EXPECT_FALSE(w->control_bar()->has_close_box());
    EXPECT_NE(w->status_bar(), nullptr);
    w->frame()->show();
    pump_events_for(0);
    EXPECT_EQ(w->bar_view()->height(), 140);
    QWidget* ok = static_cast<QtPanelPeer*>(client.peer())->control(kOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->parentWidget(), w->bar_view());

    // Unlike the form window, this one reports the close as refused and yet hides, so its panel
    // stays attached.
    EXPECT_FALSE(w->frame()->close());
    EXPECT_FALSE(w->frame()->isVisible());
    w->frame()->show();
    EXPECT_TRUE(w->control_bar()->isVisible());
    // The same pointer as before shows that the controls were kept through hiding, not built
    // again.
    EXPECT_EQ(static_cast<QtPanelPeer*>(client.peer())->control(kOk), ok);
    // The client is still alive here, so the window can detach from it while being destroyed.
    delete w;
    EXPECT_EQ(client.peer(), nullptr);
}

struct Owner : PanelPageOwner {
    std::vector<std::string> log;
    void page_activated() override { log.push_back("on"); }
    void page_deactivated() override { log.push_back("off"); }
};

TEST_F(Hosts, PropertyPageTellsItsOwnerAndKeepsControlsInPlace) {
    Owner owner;
    std::unique_ptr<PanelPropertyPage> page(make_panel_page(&owner));
    EXPECT_EQ(page->owner(), &owner);
    Client client;
    ASSERT_TRUE(page->attach_panel("", kLayout, &client));
    ASSERT_NE(page->resizer(), nullptr);
    EXPECT_EQ(page->resizer()->reference_width(), 300);
    page->resize(400, 200);
    page->show();
    pump_events_for(0);
    QWidget* ok = static_cast<QtPanelPeer*>(client.peer())->control(kOk);
    // The page is 100 wider and 60 higher than the panel's 300 by 140, so the button moves from
    // 200, 100 to 300, 160 and keeps its size.
    EXPECT_EQ(ok->geometry(), QRect(300, 160, 80, 24));
    page->set_active(true);
    page->set_active(false);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"on", "off"}));
    // The client is declared after the page and so dies before it; detaching here happens while
    // both are alive.
    page->detach_panel(&client, false);
    EXPECT_EQ(page->resizer(), nullptr);
}

TEST_F(Hosts, FloatingBarsHaveNoCloseBox) {
    auto* dock = new NoCloseDialogBar("Bar", &main);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    auto* tools = new NoCloseToolBar("Tools", &main);
    main.addToolBar(tools);
    EXPECT_FALSE(dock->has_close_box());
    EXPECT_FALSE(tools->has_close_box());  // docked: nothing to take away
    // The second round shows that docking the bar does not bring the close box back for the next
    // float.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dock->setFloating(true);
        EXPECT_TRUE(dock->isFloating());
        EXPECT_FALSE(dock->has_close_box());
        dock->setFloating(false);
        EXPECT_FALSE(dock->has_close_box());
    }
    // A caller that gives the close box back loses it at the next float.
    dock->setFeatures(dock->features() | QDockWidget::DockWidgetClosable);
    dock->setFloating(true);
    EXPECT_FALSE(dock->has_close_box());
}

struct CanvasController : WindowController {
    GraphicTool* create_tool(int) override { return nullptr; }
};

// A canvas control, made only while a test asks for it, whose canvas carries
// its own controller.
bool fake_canvases = false;
// Read when a canvas is made, so it has to be set before the window is created.
CanvasController* fake_controller = nullptr;
// It has no canvas until make_canvas is called, and owns the one it then makes.
struct FakeCanvasControl : QWidget, PanelCanvasControl {
    using QWidget::QWidget;
    void make_canvas(bool, bool, QORWindow*) override {
        canvas_ = std::make_unique<TestCanvas>();
        canvas_->set_event_handler(fake_controller);
    }
    GraphicCanvas* canvas() const override { return canvas_.get(); }
    std::unique_ptr<TestCanvas> canvas_;
};

// The registration stays for the whole process, so outside the test that turns the switch on this
// returns null and the other tests still get no canvas.
QWidget* make_fake_canvas(QWidget* parent) { return fake_canvases ? new FakeCanvasControl(parent) : nullptr; }

TEST_F(Hosts, CanvasWindowTakesItsCanvasController) {
    static const bool registered = register_widget_class(QStringLiteral("GraphicCanvasHWND"), make_fake_canvas);
    ASSERT_TRUE(registered);
    fake_canvases = true;
    // Restores the globals even when an assertion leaves the test early; otherwise fake_controller
    // would keep pointing to a controller that no longer exists.
    struct Reset {
        ~Reset() { fake_canvases = false, fake_controller = nullptr; }
    } reset;
    for (bool with_controller : {false, true}) {
        SCOPED_TRACE(with_controller);
        // Locals are destroyed in reverse order: the window first, then the client, then the
        // controller, so the window never outlives what it refers to.
        CanvasController controller;
        fake_controller = with_controller ? &controller : nullptr;
        Client client;
        std::unique_ptr<PanelCanvasWindow> w(make_canvas_window("HostsCanvasController", kLayout, &client, area));
        ASSERT_NE(w->canvas(), nullptr);
        EXPECT_EQ(client.canvas, w->canvas());
        EXPECT_EQ(w->controller(), fake_controller);
        // The link goes both ways: the window takes the controller found on the canvas, and that
        // controller learns its window. With no controller on the canvas, both stay null.
        EXPECT_EQ(controller.window(), with_controller ? w.get() : nullptr);
        w->set_controller(nullptr);
    }
}

}  // namespace
