// The main menu and frame, dynamic menu items and the Window menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "DynamicMenuManager.h"
#include "FakeDialogRunner.h"
#include "FakeMdiHost.h"
#include "FakeMenuModel.h"
#include "MainMenu.h"
#include "QORFrameWin.h"
#include "QtTestEnv.h"
#include "WindowMenu.h"

namespace {

// Stands in for the application behind the frame and records each command, quit and
// updates-pending call in order. Quitting is refused until a test sets quit_allowed.
struct FakeClient : FrameClient {
    std::vector<int> codes;
    bool quit_allowed = false;
    int quits = 0;
    std::vector<bool> pending;
    int command_code_for_id(int id) const override {
        for (const auto& [i, c] : main_command_pairs())
            if (i == id) return c;
        // The dynamic range maps by a fixed distance: 56000 gives code 2000 and 56999 gives 2999.
        // An identifier outside it that is in no pair gives -1.
        return id >= 56000 && id <= 56999 ? id - 54000 : -1;
    }
    void do_command(int code) override { codes.push_back(code); }
    bool command_enabled(int) override { return true; }
    bool may_quit() override { return quit_allowed; }
    void quit() override { ++quits; }
    void set_updates_pending(bool on) override { pending.push_back(on); }
    void on_activate_app(bool) override {}
};

// Copies the main menu table into a fake model, so positions in the tests are those of the real
// menus. An entry with a null text becomes a separator with id 0 and an empty text.
FakeMenuModel menus_like_main() {
    FakeMenuModel m;
    for (const MenuEntry& e : main_menu()) {
        FakeMenuModel::Menu menu{e.title, {}};
        for (const MenuItemEntry& i : e.items)
            menu.items.push_back({i.text ? i.id : 0, i.text ? i.text : "", !i.text, true, false});
        m.menus.push_back(menu);
    }
    return m;
}

// Kept at namespace scope because the lambda that SetUp installs captures nothing and still has to
// reach it. SetUp empties it before each test.
std::vector<int> exit_codes;

}  // namespace

TEST(MainMenuTable, MenusPairsAndAccelerators) {
    std::vector<std::string> titles;
    for (const MenuEntry& m : main_menu()) titles.push_back(m.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Scene", "&XSheet", "Ti&ming", "&Palette",
                                                "&Tools", "3&D", "&Window", "&Help"}));
    const auto& pairs = main_command_pairs();
    EXPECT_EQ(pairs.back(), std::make_pair(-1, -1));
    EXPECT_EQ(pairs.size(), 100u + 1);
    std::set<int> ids;
    // An identifier listed twice would make its second code unreachable, because the lookup stops
    // at the first match.
    for (const auto& p : pairs) EXPECT_TRUE(ids.insert(p.first).second) << "twice: " << p.first;
    // Every accelerator's identifier has a pair.
    for (const AcceleratorEntry& k : main_accelerators()) EXPECT_TRUE(ids.count(k.id)) << k.keys;
    EXPECT_EQ(main_accelerators().size(), 34u);
}

TEST(DynamicMenus, PointsPositionsQueueAndRefresh) {
    FakeMenuModel model = menus_like_main();
    DynamicMenuManager mgr;
    for (const InsertionPointEntry& p : main_insertion_points()) EXPECT_TRUE(mgr.add_point(p.key, p.menu, p.offset));
    EXPECT_FALSE(mgr.add_point(1, 4, 4));  // a taken key
    // Queued before the menu exists, shown in request order once it does.
    EXPECT_TRUE(mgr.insert(2, "Two-a", 2000, false));
    EXPECT_TRUE(mgr.insert(1, "One", 2001, false));
    EXPECT_TRUE(mgr.insert(2, "Two-b", 2002, false));
    EXPECT_FALSE(mgr.insert(7, "Nowhere", 2003, false));
    // The three accepted requests are only queued: the manager has no model before set_ready, so
    // the menu still has its own 18 items.
    EXPECT_EQ(model.item_count(0), 18);
    mgr.set_ready(&model);
    // Point 1 (offset 1) before point 2 (offset 2): point 2's items move on by one.
    EXPECT_EQ(model.item_text(0, 1), "One");
    // The item carries the identifier of its code: 54000 + 2001.
    EXPECT_EQ(model.item_id(0, 1), 56001);
    // Point 2 has offset 2, and the one item of point 1 before it moves its first item to 3.
    EXPECT_EQ(model.item_text(0, 3), "Two-a");
    EXPECT_EQ(model.item_text(0, 4), "Two-b");
    // Offset 6 plus the three items that points 1 and 2 now hold.
    EXPECT_EQ(mgr.position_of(*mgr.point(3)), 6 + 3);
    // Point 5: a separator and an item at the end of "3&D"; point 10 at the
    // head of "&Window".
    EXPECT_TRUE(mgr.insert(5, "", 2004, true));
    EXPECT_TRUE(mgr.insert(5, "World 1", 2005, false));
    EXPECT_TRUE(mgr.insert(10, "Window first", 2006, false));
    // A dynamic separator has an identifier of its own as well, here 54000 + 2004, unlike the
    // separators of the main table.
    EXPECT_EQ(model.item_id(8, 8), 56004);
    EXPECT_TRUE(model.menus[8].items[8].separator);
    EXPECT_EQ(model.item_text(8, 9), "World 1");
    EXPECT_EQ(model.item_text(9, 0), "Window first");
    mgr.rename(2005, "World 2");
    EXPECT_EQ(model.item_text(8, 9), "World 2");
    // The predicate is given menu identifiers, not codes: 56002 is "Two-b", inserted under code
    // 2002.
    mgr.refresh([](int id) { return id != 56002; });
    EXPECT_FALSE(model.is_enabled(56002));
    EXPECT_TRUE(model.is_enabled(56000));
    // With "One" gone, point 1 is empty and point 2 falls back to its own offset, so "Two-a" moves
    // from position 3 to 2.
    mgr.remove(2001);
    EXPECT_EQ(mgr.point(1)->count, 0);
    EXPECT_EQ(model.item_text(0, 2), "Two-a");
    EXPECT_EQ(mgr.position_of(*mgr.point(2)), 2);
    // A failed platform insertion leaves the count alone.
    model.refuse_inserts = true;
    // insert still answers true, so its result does not tell whether the item reached the menu;
    // the count of the point does.
    EXPECT_TRUE(mgr.insert(4, "Refused", 2007, false));
    EXPECT_EQ(mgr.point(4)->count, 0);
}

TEST(WindowMenuList, EightNumberedThenMoreAndTheDialogListsAll) {
    FakeMenuModel model = menus_like_main();
    FakeMdiHost mdi;
    for (int i = 1; i <= 9; ++i) mdi.titles.push_back("Win " + std::to_string(i));
    EXPECT_TRUE(rebuild_window_menu(model, mdi));
    const int w = 9;
    // Four fixed items, a separator, eight numbered windows and "&Windows...". The first window is
    // therefore at position 5 and the eighth at 12, with identifier 32003 + 7 = 32010. Identifier
    // 32011, the ninth window, has no menu item and comes only from the dialog.
    ASSERT_EQ(model.item_count(w), 4 + 1 + 8 + 1);
    EXPECT_TRUE(model.menus[w].items[4].separator);
    EXPECT_EQ(model.item_text(w, 5), "&1 Win 1");
    EXPECT_TRUE(model.menus[w].items[5].checked);
    EXPECT_EQ(model.item_id(w, 12), 32010);
    EXPECT_EQ(model.item_text(w, 12), "&8 Win 8");
    EXPECT_EQ(model.item_text(w, 13), "&Windows...");
    EXPECT_EQ(model.item_id(w, 13), 32012);
    EXPECT_FALSE(rebuild_window_menu(model, mdi));  // already right
    mdi.titles.resize(2);
    EXPECT_TRUE(rebuild_window_menu(model, mdi));
    EXPECT_EQ(model.item_count(w), 4 + 1 + 2);
    mdi.titles.clear();
    // Without titles the separator goes too, which leaves just the four fixed items.
    rebuild_window_menu(model, mdi);
    EXPECT_EQ(model.item_count(w), 4);
    FakeMenuModel no_window;
    no_window.menus.push_back({"&File", {}});
    EXPECT_FALSE(rebuild_window_menu(no_window, mdi));

    FakeDialogRunner runner;
    ScopedDialogRunner scoped(&runner);
    std::vector<std::string> nine;
    for (int i = 1; i <= 9; ++i) nine.push_back("Win " + std::to_string(i));
    int listed = 0;
    // Plays the user while the dialog runs: it checks that all titles arrived and the first row is
    // preselected, then picks the ninth row and accepts.
    runner.script = [&](RealisedDialog& d) {
        auto* list = d.item_as<QListWidget>(1001);
        listed = list->count();
        EXPECT_EQ(d.windowTitle(), "Windows");
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(8);
        return dialog_results::kOK;
    };
    EXPECT_EQ(run_window_list(nine), 32003 + 8);
    EXPECT_EQ(listed, 9);
    runner.script = [](RealisedDialog&) { return dialog_results::kCancel; };
    // The first row is still current after a cancel, so it is the dialog's result that must lead
    // to -1 here.
    EXPECT_EQ(run_window_list(nine), -1);
}

class Frame : public ::testing::Test {
protected:
    // The Qt application has to exist before a test builds its frame. The exit hook is replaced by
    // one that only records the code, as a real exit would end the whole test run; TearDown puts
    // the old hook back.
    void SetUp() override {
        test_app();
        saved_exit_ = process_exit();
        process_exit() = [](int code) { exit_codes.push_back(code); };
        exit_codes.clear();
    }
    void TearDown() override { process_exit() = saved_exit_; }
    FakeClient client;
    ProcessExit saved_exit_ = nullptr;
};

TEST_F(Frame, EveryMenuItemAndAcceleratorReachesItsCode) {
    QORFrameWin frame(&client, "Kaldra");
    EXPECT_EQ(frame.windowTitle(), "Kaldra");
    ASSERT_EQ(frame.menu_model().menu_count(), 11);
    std::vector<int> expected;
    // Held in a std::function so that the lambda can call itself by name for submenus.
    std::function<void(QMenu*)> trigger_all = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                trigger_all(a->menu());
                continue;
            }
            if (a->isSeparator()) continue;
            const int id = a->data().toInt();
            const int code = client.command_code_for_id(id);
            // Identifiers 32000 to 32013 are window commands that the frame carries out itself, so
            // their codes must not turn up at the client. Items without a code are triggered too,
            // but nothing is expected from them.
            if (id < 32000 || id > 32013) {
                if (code != -1) expected.push_back(code);
            }
            a->trigger();
        }
    };
    for (int m = 0; m < 11; ++m) trigger_all(frame.menu_model().menu(m));
    EXPECT_EQ(client.codes, expected);
    EXPECT_EQ(client.codes.size(), 82u);
    client.codes.clear();
    for (const AcceleratorEntry& k : main_accelerators()) {
        QAction* a = frame.accelerator(k.keys);
        ASSERT_NE(a, nullptr) << k.keys;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(k.keys)));
        a->trigger();
    }
    // Ctrl+A, Print and the clipboard keys are left to the platform.
    EXPECT_EQ(client.codes.size(), main_accelerators().size() - 5);
    // A real key press through the offscreen platform.
    frame.show();
    // Qt matches a window's shortcuts only while that window is active, so the key clicks below
    // depend on this.
    QApplication::setActiveWindow(&frame);
    client.codes.clear();
    QTest::keyClick(&frame, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(client.codes, (std::vector<int>{207, 523}));
    // A command posted through the event loop.
    client.codes.clear();
    // The command waits in the event queue until the loop below runs. Identifier 51084 has code
    // 207, the same one Ctrl+R gave above.
    frame.post_command(51084);
    pump_events_for(20);
    EXPECT_EQ(client.codes, (std::vector<int>{207}));
}

TEST_F(Frame, CloseEndsTheProcessOnlyWhenTheApplicationMayQuit) {
    QORFrameWin frame(&client, "Kaldra");
    frame.show();
    frame.close();
    EXPECT_TRUE(exit_codes.empty());
    EXPECT_EQ(client.quits, 0);
    EXPECT_TRUE(frame.isVisible());
    client.quit_allowed = true;
    frame.close();
    EXPECT_EQ(exit_codes, (std::vector<int>{0}));
    EXPECT_EQ(client.quits, 1);
    // Exactly one call in the whole test, and it switches pending updates off.
    EXPECT_EQ(client.pending, (std::vector<bool>{false}));
}

TEST_F(Frame, WindowCommandsArrangeAndActivate) {
    QORFrameWin frame(&client, "Kaldra");
    frame.resize(800, 600);
    frame.show();
    std::vector<QMdiSubWindow*> subs;
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow* s = frame.mdi_area()->addSubWindow(new QWidget);
        s->setWindowTitle(QString("W%1").arg(i));
        s->show();
        subs.push_back(s);
    }
    EXPECT_TRUE(frame.rebuild_window_menu());
    QMenu* window_menu = frame.menu_model().menu(9);
    ASSERT_EQ(window_menu->actions().size(), 4 + 1 + 3);
    // The child shown last is active and heads the list, so the items run W2, W1, W0 from position
    // 5, and position 7 is subs[0].
    EXPECT_EQ(window_menu->actions()[5]->text(), "&1 W2");
    // The listed item of the third window, chosen from the menu.
    window_menu->actions()[7]->trigger();
    EXPECT_EQ(frame.mdi_area()->activeSubWindow(), subs[0]);
    // 32011 is 32003 + 8, a position past the three open children.
    frame.handle_command(32011);  // no ninth window: nothing happens
    EXPECT_EQ(frame.mdi_area()->activeSubWindow(), subs[0]);
    frame.handle_command(32002);
    // The children now stand side by side: the active one is at the left edge and takes the full
    // height.
    EXPECT_EQ(subs[0]->geometry().x(), 0);
    EXPECT_EQ(subs[0]->geometry().height(), frame.mdi_area()->viewport()->height());
    EXPECT_TRUE(client.codes.empty());
    FakeDialogRunner runner;
    ScopedDialogRunner scoped(&runner);
    runner.script = [](RealisedDialog& d) {
        d.item_as<QListWidget>(1001)->setCurrentRow(2);
        return dialog_results::kOK;
    };
    frame.handle_command(32012);
    EXPECT_EQ(runner.runs, 1);
    // Relies on the host listing the active child first, so the window just chosen has moved to
    // position 0.
    EXPECT_EQ(frame.mdi_area()->activeSubWindow(), frame.mdi_host().visible_children()[0]);
}
