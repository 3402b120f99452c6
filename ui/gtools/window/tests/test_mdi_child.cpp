// The MDI child frame: the shared menu, command routing to the owner's
// controller, activation only after creation, and the status bar; a canvas
// with a grid inside a frame, saved as a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <vector>

#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "ControllerTool.h"
#include "DisplayGrid.h"
#include "MainMenu.h"
#include "MDIChildWindow.h"
#include "QORColour.h"
#include "QORFrameWin.h"
#include "QtTestEnv.h"
#include "StatusWindowHost.h"
#include "ToolbarPeer.h"
#include "WindowController.h"
#include "WindowGraphicCanvas.h"

namespace {

// Stands in for a toolbar and counts show_states calls; the other overrides do nothing, so the
// count is the one trace a command can leave here.
struct StatePeer : ToolbarPeer {
    int shown = 0;
    void set_checked(int, bool) override {}
    void set_enabled(int, bool) override {}
    void set_active(bool) override {}
    void show_states(const WindowController&) override { ++shown; }
};

// Knows one command, 7001, which runs action 17.
struct Controller : WindowController {
    std::vector<int> actions;
    Controller() {
        // The tables are static because set_key_table gets a pointer: they outlive each Controller
        // made by the routing cases.
        static const ToolbarButton buttons[] = {{17, 7001, 0}};
        static const ToolbarDescription d{"IDR_TEST_TOOLBAR", 1, 1, buttons};
        set_key_table(&d);
    }
    ControllerTool* create_tool(int) override { return nullptr; }
    void do_action(int id) override { actions.push_back(id); }
};

struct HookedChild : MDIChildWindow {
    using MDIChildWindow::MDIChildWindow;
    std::vector<int> hooked;
    // Notes the id before answering, so a refused command shows up in hooked too. 7002 is taken,
    // anything else is declined.
    bool command_hook(int id, int) override {
        hooked.push_back(id);
        return id == 7002;
    }
};

struct MDIChild : ::testing::Test {
    void SetUp() override {
        // The shared menu belongs to the class, not to a window, so it is cleared before and after
        // each test; a menu loaded by one test would otherwise decide the id seen by the next.
        MDIChildWindow::reset_shared_menu();
        saved = window_host();
        // window_host() hands out a reference to a process-wide pointer. TearDown must put the old
        // value back before host, a member of this fixture, is destroyed.
        window_host() = &host;
        area.resize(640, 480);
        area.show();
    }
    void TearDown() override {
        window_host() = saved;
        MDIChildWindow::reset_shared_menu();
    }
    StatusWindowHost host;
    WindowHost* saved = nullptr;
    QMdiArea area;
    const WindowRect place{10, 10, 300, 200};
};

TEST_F(MDIChild, FramesShareTheFirstMenuLoaded) {
    MDIChildWindow a(&area), b(&area), c(&area);
    // Menu id 0 loads nothing, so the shared id stays 0 after A. B brings 128, the first real
    // menu, and C's 129 does not replace it.
    ASSERT_TRUE(a.create(nullptr, "A", 0, place));
    EXPECT_EQ(MDIChildWindow::shared_menu_id(), 0);  // still empty
    ASSERT_TRUE(b.create(nullptr, "B", 128, place));
    ASSERT_TRUE(c.create(nullptr, "C", 129, place));
    EXPECT_EQ(MDIChildWindow::shared_menu_id(), 128);
    // A window that has been created refuses a second create.
    EXPECT_FALSE(a.create(nullptr, "A again", 0, place));
}

TEST_F(MDIChild, CommandsGoToTheOwnersControllerThenTheHook) {
    struct Case {
        int id, source;
        bool handled;
        int actions, hooked, toolbar_shown;
    };
    // 7001 is in the controller's key table, so it runs an action and the hook is not asked. 7002
    // and 7003 are not, so both reach the hook, which takes the first and declines the second.
    // Source 2 bypasses controller and hook alike. The toolbar state command counts as such when
    // it comes as an accelerator; from the menu it falls through to the hook like an unknown id.
    const Case cases[] = {
        {7001, MDIChildWindow::kMenu, true, 1, 0, 0},
        {7001, MDIChildWindow::kAccelerator, true, 1, 0, 0},
        {7001, 2, false, 0, 0, 0},  // a control notification: default routing
        {7002, MDIChildWindow::kMenu, true, 0, 1, 0},
        {7003, MDIChildWindow::kMenu, false, 0, 1, 0},  // unknown: default routing
        {MDIChildWindow::kToolbarStateCommand, MDIChildWindow::kAccelerator, true, 0, 0, 1},
        {MDIChildWindow::kToolbarStateCommand, MDIChildWindow::kMenu, false, 0, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id * 10 + k.source);
        // Everything is made anew for each case, so the counts start at zero. The child is
        // declared last and so destroyed first, while the controller and peer it refers to still
        // exist.
        Controller controller;
        StatePeer peer;
        controller.set_toolbar(&peer);
        HookedChild w(&area);
        w.set_controller(&controller);
        ASSERT_TRUE(w.create(nullptr, "Routed", 0, place));
        EXPECT_EQ(w.route_command(k.id, k.source), k.handled);
        EXPECT_EQ(int(controller.actions.size()), k.actions);
        EXPECT_EQ(int(w.hooked.size()), k.hooked);
        EXPECT_EQ(peer.shown, k.toolbar_shown);
    }
    // Without a controller the toolbar command is left to the frame.
    HookedChild bare(&area);
    ASSERT_TRUE(bare.create(nullptr, "Bare", 0, place));
    EXPECT_FALSE(bare.route_command(MDIChildWindow::kToolbarStateCommand, MDIChildWindow::kAccelerator));
}

TEST_F(MDIChild, ActivationReachesTheOwnerOnlyOnceCreated) {
    MDIChildWindow first(&area), second(&area);
    ASSERT_TRUE(first.create(nullptr, "First", 0, place));
    EXPECT_EQ(host.active, nullptr);  // activated while being created
    ASSERT_TRUE(second.create(nullptr, "Second", 0, place));
    // Cleared so that whatever creating the second window reported cannot pass for the result of
    // the activation below.
    host.active = nullptr;
    area.setActiveSubWindow(first.frame());
    EXPECT_EQ(host.active, &first);
}

TEST_F(MDIChild, CanvasFrameWithStatusBar) {
    // Declared before the frame window, so the canvas is still there while the frame is being
    // destroyed.
    WindowGraphicCanvas canvas;
    auto* view = new CanvasHostWidget;
    view->set_graphic_canvas(&canvas);
    MDIChildWindow w(&area);
    w.set_view(view);
    ASSERT_TRUE(w.create(nullptr, "Canvas", 0, WindowRect{20, 20, 400, 300}));
    w.create_status_bar(nullptr, 0);
    canvas.attach(&w);
    DisplayGrid* grid = canvas.inq_grid();
    grid->set_visible(true);
    // Both grid colours are the same blue, so the pixel check below holds whichever of the two a
    // line is drawn in.
    grid->set_colours(QORColour(0.0, 0.0, 1.0), QORColour(0.0, 0.0, 1.0));
    // With the left edge at world x -30 and scale 1, world x 0 falls on pixel 0 - (-30) = 30, the
    // column read below.
    canvas.set_view(-30, -30, 1, false);
    w.set_status_text("Ready");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Drawing goes through a queue and Qt's event loop, and each can give the other work, so the
    // two are run in turn for several rounds before any pixel is read.
    for (int i = 0; i < 5; ++i) {
        CanvasRedrawQueue::instance().flush();
        pump_events_for(20);
    }
    ASSERT_NE(w.status_bar(), nullptr);
    EXPECT_EQ(w.status_bar()->objectName(), QStringLiteral("59393"));
    EXPECT_EQ(w.own_status_bar()->message(), "Ready");
    // The status bar sits below the canvas, inside the frame.
    const QRect bar = w.status_bar()->geometry(), canvas_rect = view->geometry();
    // Both rectangles are in parent coordinates, so they compare only while bar and view share a
    // parent. QRect's bottom() is top + height - 1, so a bar directly beneath starts one above
    // that value.
    EXPECT_GE(bar.top(), canvas_rect.bottom());
    EXPECT_EQ(w.frame()->windowTitle(), QStringLiteral("Canvas"));
    // A grid column at world x 0, 30 pixels in from the left; white between.
    const QImage front = view->front();
    const int row = front.height() / 2;
    // The mask drops the alpha byte, leaving red, green and blue.
    EXPECT_EQ(front.pixel(30, row) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(front.pixel(35, row) & 0xFFFFFF, 0xFFFFFFu);
    // QImage's save does not create directories, so the output path has to be made first.
    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    EXPECT_TRUE(area.grab().toImage().save(QStringLiteral(KALDRA_TEST_OUTPUT "/mdi_child_canvas.png")));
}

// Commands through the main frame: the current child's owner first, then the
// frame's own handling (the application's command codes).
struct FrameClientLog : FrameClient {
    std::vector<int> codes;
    // Looks the id up in the application's own pairs; the first match wins and -1 means no code.
    // The test asserts against -1 before it relies on an id.
    int command_code_for_id(int id) const override {
        for (const auto& [i, c] : main_command_pairs())
            if (i == id) return c;
        return -1;
    }
    void do_command(int code) override { codes.push_back(code); }
    bool command_enabled(int) override { return true; }
    bool may_quit() override { return false; }
    void quit() override {}
    void set_updates_pending(bool) override {}
    void on_activate_app(bool) override {}
};

// Knows two commands of the shared menu: the first menu item and the first accelerator's.
struct MenuController : WindowController {
    std::vector<int> actions;
    // The description refers to this object's own buttons array, and the key table to this
    // object's description. A copied or moved controller would still refer to the original's, so
    // keep it in place.
    MenuController(int menu_id, int accelerator_id) {
        buttons[0] = {21, menu_id, 0};
        buttons[1] = {22, accelerator_id, 0};
        description = {"IDR_TEST_TOOLBAR", 2, 2, buttons};
        set_key_table(&description);
    }
    ControllerTool* create_tool(int) override { return nullptr; }
    void do_action(int id) override { actions.push_back(id); }
    ToolbarButton buttons[2];
    ToolbarDescription description;
};

// Searches the whole tree of menus under the menu bar. An action whose data holds no number reads
// as 0, so 0 is no usable id here; null means no such item.
QAction* menu_action(QORFrameWin& frame, int id) {
    for (QAction* a : frame.menuBar()->findChildren<QAction*>())
        if (a->data().toInt() == id) return a;
    return nullptr;
}

TEST_F(MDIChild, MainFrameCommandsReachTheCurrentChildFirst) {
    FrameClientLog client;
    QORFrameWin frame(&client, "Main");
    frame.resize(800, 600);
    frame.show();
    // A menu item and an accelerator with command codes, and a second menu
    // item that the child's controller does not know.
    const MenuItemEntry& first = main_menu().front().items.front();
    const MenuItemEntry& other = main_menu().front().items[1];
    const AcceleratorEntry& keys = main_accelerators().front();
    ASSERT_NE(client.command_code_for_id(first.id), -1);
    ASSERT_NE(client.command_code_for_id(other.id), -1);
    ASSERT_NE(first.id, other.id);
    QAction* first_item = menu_action(frame, first.id);
    QAction* other_item = menu_action(frame, other.id);
    QAction* accelerator = frame.accelerator(QString::fromLatin1(keys.keys));
    ASSERT_TRUE(first_item && other_item && accelerator);

    MenuController controller(first.id, keys.id);
    HookedChild child(frame.mdi_area());
    child.set_controller(&controller);
    ASSERT_TRUE(child.create(nullptr, "Child", 128, place));
    // The frame asks the current child, so the child is made current explicitly and that is
    // confirmed before any command is sent.
    frame.mdi_area()->setActiveSubWindow(child.frame());
    ASSERT_EQ(frame.mdi_area()->currentSubWindow(), child.frame());

    struct Case {
        const char* name;
        QAction* action;
        bool child_shown;
        std::vector<int> actions;  // the controller ran
        std::vector<int> hooked;   // reached the child's hook
        std::vector<int> codes;    // the frame ran
    };
    // For the third case the controller has no entry for other.id, the hook notes it and declines,
    // and the frame then runs its code. In the last case the child is hidden, so even an id its
    // controller knows goes straight to the frame.
    const Case cases[] = {
        {"menu item the controller knows", first_item, true, {21}, {}, {}},
        {"accelerator the controller knows", accelerator, true, {22}, {}, {}},
        {"menu item no child takes", other_item, true, {}, {other.id}, {client.command_code_for_id(other.id)}},
        {"hidden child takes nothing", first_item, false, {}, {}, {client.command_code_for_id(first.id)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Controller, child and client are shared by all cases, so their logs are emptied before
        // each trigger.
        controller.actions.clear();
        child.hooked.clear();
        client.codes.clear();
        child.frame()->setVisible(k.child_shown);
        k.action->trigger();
        EXPECT_EQ(controller.actions, k.actions);
        EXPECT_EQ(child.hooked, k.hooked);
        EXPECT_EQ(client.codes, k.codes);
    }
    child.frame()->show();
    // Without any child the frame handles the command itself.
    child.frame()->hide();
    // removeSubWindow takes the frame out of the area without deleting it, so the child object
    // keeps its frame until its own destruction.
    frame.mdi_area()->removeSubWindow(child.frame());
    client.codes.clear();
    first_item->trigger();
    EXPECT_EQ(client.codes, std::vector<int>{client.command_code_for_id(first.id)});
}

}  // namespace
