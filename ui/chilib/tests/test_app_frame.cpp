// The application with its main frame on the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <filesystem>

#include "AppTestSupport.h"
#include "CommandToolBar.h"
#include "FakeGraphicTool.h"
#include "FakeShellOpener.h"
#include "QORApp.h"
#include "QORCursor.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORTimer.h"
#include "QORWindow.h"
#include "QtApplication.h"
#include "QtTestEnv.h"
#include "QtWindowPrimitives.h"
#include "Settings.h"
#include "TimerHost.h"
#include "WindowController.h"
#include "WindowCursors.h"

namespace {

// The replacement put in process_exit() captures nothing, so it needs a global to write to. SetUp
// empties it for each test.
std::vector<int> exit_codes;

// A toolkit window in an MDI child of the frame, filled with one colour.
class TestMdiWindow : public QORWindow {
public:
    // The content fills its own background, so its Window colour is what a grab of the frame picks
    // up. The primitives wrap the MDI child and not the content, which makes sub_ the platform
    // window that cursors and activation refer to.
    TestMdiWindow(QORFrameWin& frame, const QString& title, QColor fill) {
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette p = content->palette();
        p.setColor(QPalette::Window, fill);
        content->setPalette(p);
        sub_ = frame.mdi_area()->addSubWindow(content);
        prim_ = std::make_unique<QtWindowPrimitives>(sub_);
        set_platform_window(prim_.get());
        set_title(title.toUtf8().constData());
    }
    // The content goes with its sub-window, while prim_ still exists. Destroy this object before
    // the frame: the MDI area is the parent of sub_ and would delete it first, leaving the pointer
    // dangling.
    ~TestMdiWindow() override { delete sub_; }
    QMdiSubWindow* sub() const { return sub_; }

private:
    QMdiSubWindow* sub_;
    std::unique_ptr<QtWindowPrimitives> prim_;
};

class AppFrame : public ::testing::Test {
protected:
    // The application object must exist before any widget. Quitting then records its code instead
    // of ending the test process, and TearDown puts the saved function back.
    void SetUp() override {
        test_app();
        saved_exit_ = process_exit();
        process_exit() = [](int code) { exit_codes.push_back(code); };
        exit_codes.clear();
        QORApp_PBC::set_app_name("Kaldra");
        set_task_name("Kaldra");
    }
    void TearDown() override { process_exit() = saved_exit_; }
    void start(QORApp& app) {
        ASSERT_TRUE(app.create_main_frame("IDR_KALDRA_MENU"));
        app.finish_start_up();
        // Twenty milliseconds of events let the queued show and resize work run before a test
        // looks at the frame.
        pump_events_for(20);
    }
    // Members are built before SetUp, so the preferences home and the alert handler are in place
    // before a test makes its QORApp. alerts precedes scoped_alerts, which keeps its address.
    ScopedPrefsHome home;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped_alerts{&alerts};
    ProcessExit saved_exit_ = nullptr;
};

}  // namespace

TEST_F(AppFrame, MaximisedFrameWithElevenMenusAndTheWindowList) {
    QORApp app(&test_app());
    start(app);
    QORFrameWin* frame = app.main_frame();
    EXPECT_EQ(frame->windowTitle(), "Kaldra");
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    std::vector<std::string> titles;
    for (QAction* a : frame->menuBar()->actions()) titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Scene", "&XSheet", "Ti&ming", "&Palette",
                                                "&Tools", "3&D", "&Window", "&Help"}));
    EXPECT_TRUE(app.updates_pending());
    EXPECT_EQ(app.command_code_for_id(51084), 207);

    std::vector<std::unique_ptr<TestMdiWindow>> windows;
    // Nine windows are one more than the menu lists, so the limit of eight is exercised.
    for (int i = 1; i <= 9; ++i) {
        windows.push_back(std::make_unique<TestMdiWindow>(*frame, QString("Scene %1").arg(i), Qt::white));
        windows.back()->show_no_activate();
    }
    EXPECT_EQ(app.windows().size(), 9u);
    app.on_idle(1);
    QMenu* window_menu = frame->menu_model().menu(9);
    // Four fixed items, a separator, eight windows and the closing item make 14. The separator is
    // therefore at index 4, the windows at 5 to 12 and "&Windows..." at 13; the ninth window has
    // no entry of its own.
    ASSERT_EQ(window_menu->actions().size(), 4 + 1 + 8 + 1);
    EXPECT_TRUE(window_menu->actions()[4]->isSeparator());
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(window_menu->actions()[5 + k]->text().startsWith(QString("&%1 Scene").arg(k + 1)));
    EXPECT_EQ(window_menu->actions()[13]->text(), "&Windows...");
    windows.clear();
    EXPECT_TRUE(app.windows().empty());
}

// Timers, window cursors and a family's toolbar, built beside the window
// classes, reach the application's frame once it exists.
TEST_F(AppFrame, TimersCursorsAndToolbarsRunOnTheFrame) {
    QORApp app(&test_app());
    start(app);
    ASSERT_NE(timer_host(), nullptr);
    EXPECT_TRUE(timer_host()->has_main_frame());
    int fired = 0;
    // The datum is the address of fired, so each expiry adds one to it. With a 5 ms period and 60
    // ms of events several expiries are likely, but scheduling varies, so the test asks for just
    // one.
    QORTimer timer([](void* n) { return ++*static_cast<int*>(n); }, &fired);
    ASSERT_TRUE(timer.start(0.005));
    pump_events_for(60);
    timer.stop();
    EXPECT_GT(fired, 0);

    ASSERT_NE(window_cursor_hooks().cursor_for_type, nullptr);
    EXPECT_EQ(window_cursor_hooks().cursor_for_type(4), cursor_for_type(4));
    TestMdiWindow window(*app.main_frame(), "Cursor", Qt::white);
    apply_window_cursor(window.platform_window(), cursor_for_type(4));
    // The cursor records the MDI child, not its content, because that is the widget the primitives
    // were made with.
    EXPECT_EQ(cursor_for_type(4)->window(), window.sub());

    // A controller's key table drives its family's bar, created in the frame.
    static const ToolbarButton buttons[] = {{2, 50072, 1}, {17, 50075, 0}};
    // The first number of each button is the id used further down: select_tool(2) checks action 0
    // and set_enabled_item(17, false) disables action 1.
    static const ToolbarDescription family = {"IDR_CND_MP_TOOLBAR", 2, 1, buttons};
    struct Controller : WindowController {
        ToolLog log;
        // The tools hold a pointer to log. Dropping the current tool here happens while log is
        // still alive; by the time the base destructor runs, log is gone.
        ~Controller() override { set_tool(nullptr); }
        GraphicTool* create_tool(int id) override { return new FakeGraphicTool(id, &log); }
    } controller;
    controller.set_key_table(&family);
    CommandToolBar bar(nullptr, &family, false);
    ASSERT_TRUE(bar.create(nullptr));
    controller.set_toolbar(&bar);
    controller.select_tool(2);
    controller.show_toolbar_state();
    EXPECT_TRUE(bar.action_at(0)->isChecked());
    // No second show_toolbar_state follows, so the change has to reach the button at once.
    controller.set_enabled_item(17, false);
    EXPECT_FALSE(bar.action_at(1)->isEnabled());
}

TEST_F(AppFrame, CloseAskedAndRefusedKeepsRunning) {
    struct Refusing : QORApp {
        using QORApp::QORApp;
        // This answer alone separates the test from the next one, where the same close() ends in
        // an exit.
        bool may_quit() override { return false; }
    } app(&test_app());
    start(app);
    app.main_frame()->close();
    pump_events_for(10);
    EXPECT_TRUE(exit_codes.empty());
    EXPECT_TRUE(app.main_frame()->isVisible());
    EXPECT_TRUE(app.updates_pending());
}

TEST_F(AppFrame, CloseAllowedFlushesThenExitsZero) {
    QORApp app(&test_app());
    start(app);
    app.main_frame()->close();
    // No events are pumped after close(), so the exit code must have been recorded before that
    // call returned.
    EXPECT_EQ(exit_codes, (std::vector<int>{0}));
    EXPECT_FALSE(app.updates_pending());
    EXPECT_EQ(app.exts_mapping(), nullptr);  // quit ran
    // The mapping file lies under the test's own preferences home, which shows that the flush
    // reached the disk.
    EXPECT_TRUE(std::filesystem::exists(home.folder.path + "/kaldra/Kaldra/Kaldra.exts_to_path_mapping"));
}

TEST_F(AppFrame, DocumentsAndWebRequestsThroughTheShell) {
    QORApp app(&test_app());
    FakeShellOpener opener;
    ScopedShellOpener scoped(&opener);
    EXPECT_FALSE(app.open_document("/tmp/x.avi"));  // no frame yet
    EXPECT_TRUE(opener.opened.empty());
    start(app);
    {
        // The service address is set for this one request and the block's end withdraws it.
        ScopedDefault service("*.KuvraCGIURL", "https://example.org/cgi");
        app.open_web_request("a b/c", "p");
    }
    ASSERT_EQ(opener.opened.size(), 1u);
    // The space becomes %20 and the slash %2f, in lower case, so "a b/c" stays a single parameter
    // value.
    EXPECT_NE(opener.opened[0].find("&action=a%20b%2fc&param=p"), std::string::npos);
    opener.succeed = false;
    // The answer is true even though the opener fails: the failure shows up as an alert, while
    // false is what came back before the frame existed.
    EXPECT_TRUE(app.open_document("/tmp/missing movie.avi"));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("chilib/URLOpenFail", MessageText("/tmp/missing movie.avi")).text.c_str());
    EXPECT_FALSE(app.wait_cursor_on());
}

TEST_F(AppFrame, InputFromTheLoopUpdatesWindowsAndTheActiveWindowFollowsTheMdiChild) {
    QORApp app(&test_app());
    start(app);
    CountingUpdatable model;
    // Declared after app, both windows are destroyed before it and its frame.
    TestMdiWindow a(*app.main_frame(), "A", Qt::red), b(*app.main_frame(), "B", Qt::blue);
    a.show_no_activate();
    b.show_no_activate();
    app.main_frame()->mdi_area()->setActiveSubWindow(a.sub());
    EXPECT_EQ(app.active_window(), &a);
    app.main_frame()->mdi_area()->setActiveSubWindow(b.sub());
    EXPECT_EQ(app.active_window(), &b);
    b.set_status_text("ready");
    EXPECT_EQ(app.main_frame()->status_panes().message(), "ready");
    // Activating the windows may already have caused updates, so the count is compared with its
    // value at this point and not with zero.
    const int before = model.updates;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(b.sub()->widget(), &key);
    EXPECT_EQ(model.updates, before + 1);  // once, however far the event propagated
    // With updates off, the same key event must leave the count where it was, at before + 1.
    app.set_updates_pending(false);
    QApplication::sendEvent(b.sub()->widget(), &key);
    EXPECT_EQ(model.updates, before + 1);
}

TEST_F(AppFrame, ScreenshotWithThreeWindows) {
    QORApp app(&test_app());
    start(app);
    QORFrameWin* frame = app.main_frame();
    const QColor fills[] = {QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 40, 200)};
    std::vector<std::unique_ptr<TestMdiWindow>> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<TestMdiWindow>(*frame, QString("Window %1").arg(i + 1), fills[i]));
        // Left edges at 20, 250 and 480 with a width of 220 leave gaps of 10, so no window covers
        // the centre of another.
        windows.back()->set_placement(WindowRect{20 + 230 * i, 20 + 40 * i, 220, 180}, true);
    }
    frame->status_panes().set_message("Three windows open");
    pump_events_for(50);
    app.on_idle(0);
    const QImage shot = frame->grab().toImage();
    const std::string dir = KALDRA_TEST_OUTPUT;
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/app_main_frame.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));
    // Equal sizes mean one image pixel for each widget unit, which lets the mapped points below
    // serve as pixel coordinates.
    EXPECT_EQ(shot.size(), frame->size());
    EXPECT_GE(shot.width(), 640);
    // The middle of each window's content is its fill.
    const QPoint area_origin = frame->mdi_area()->viewport()->mapTo(frame, QPoint(0, 0));
    for (int i = 0; i < 3; ++i) {
        QWidget* content = windows[i]->sub()->widget();
        // The image starts at the frame's corner, so the content's centre is mapped to the frame
        // first.
        const QPoint centre = content->mapTo(frame, content->rect().center());
        EXPECT_EQ(shot.pixelColor(centre), fills[i]) << i;
    }
    // Outside the windows, the MDI area's own background; above it, the menu bar.
    const QColor background = shot.pixelColor(area_origin + QPoint(frame->mdi_area()->viewport()->width() - 5,
                                                                    frame->mdi_area()->viewport()->height() - 5));
    for (const QColor& f : fills) EXPECT_NE(background, f);
    EXPECT_GT(frame->menuBar()->height(), 0);
    // bottom() of a QRect is its last row, y + height - 1, so the strict comparison also holds
    // when the bar touches the area.
    EXPECT_LT(frame->menuBar()->geometry().bottom(), area_origin.y());
    const QImage reread(QString::fromStdString(path));
    EXPECT_EQ(reread.size(), shot.size());
}
