// The window registry, toolkit windows and the tool controllers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FakeGraphicTool.h"
#include "FakeMdiHost.h"
#include "FakeWindowPrimitives.h"
#include "KeyboardState.h"
#include "QORWindow.h"
#include "SceneSession.h"
#include "ToolbarPeer.h"
#include "WindowController.h"
#include "WindowHost.h"
#include "WindowRegistry.h"

namespace {

// Points at the running Registry fixture's log and is null outside those tests, so updates that
// happen elsewhere record nothing.
std::vector<std::string>* update_log = nullptr;

// An object of any list that notes its updates and may act during one.
struct Updatable : QORObject {
    std::string name;
    // Runs after the name is logged, so the log shows this update ahead of whatever the hook sets
    // off.
    std::function<void()> during;
    explicit Updatable(std::string n) : name(std::move(n)) {}
    // The registry is a singleton that outlives the objects on a test's stack, so an entry left
    // behind would be called by a later update_all.
    ~Updatable() override { WindowRegistry::instance().remove(this); }
    void update() override {
        if (update_log) update_log->push_back(name);
        if (during) during();
    }
};

// A window over a fake platform window, whose update is logged.
struct TestWindow : QORWindow {
    FakeWindowPrimitives prim;
    std::string label;
    explicit TestWindow(std::string l = "w") : label(std::move(l)) { set_platform_window(&prim); }
    std::function<void()> during;
    void update() override {
        if (update_log) update_log->push_back(label);
        if (during) during();
    }
};

// A late-list object like the canvas redraw queue: counts its flushes.
struct CountingLateList : QORObject {
    // Has no destructor that leaves the registry, so a test that inserts one must remove it before
    // it goes out of scope.
    int flushes = 0;
    void update() override { ++flushes; }
};

// Stands in for the application's window host: it only stores what windows tell it, so tests can
// read the current, active and open windows back.
struct FakeHost : WindowHost {
    QORWindow *current = nullptr, *active = nullptr;
    std::vector<QORWindow*> open;
    // Set by a test to make the controller believe that a drag is running.
    bool drag = false;
    FakeStatusPanes status;
    void set_current_window(QORWindow* w) override { current = w; }
    QORWindow* current_window() const override { return current; }
    void set_active_window(QORWindow* w) override { active = w; }
    QORWindow* active_window() const override { return active; }
    void add_window(QORWindow* w) override { open.push_back(w); }
    void remove_window(QORWindow* w) override { std::erase(open, w); }
    bool in_drag() const override { return drag; }
    // The method is const but hands out a pointer that can be written through, hence the cast.
    StatusPanes* main_status() const override { return const_cast<FakeStatusPanes*>(&status); }
};

// Installs a host for one scope. Declare it after the host and before the windows: locals go in
// reverse order, so the windows can still reach the host while they are destroyed, and the global
// pointer is null again before the host itself goes.
class ScopedHost {
public:
    explicit ScopedHost(WindowHost* h) { window_host() = h; }
    ~ScopedHost() { window_host() = nullptr; }
};

// Gives each test an empty log, but the registry behind it is shared, so what a test inserts has
// to be out again by its end.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { update_log = &log; }
    void TearDown() override { update_log = nullptr; }
    std::vector<std::string> log;
    WindowRegistry& reg = WindowRegistry::instance();
};

}  // namespace

// The late object is inserted before the model one, yet the model updates first: the order comes
// from the lists, not from the time of insertion. The windows are never inserted here, since a
// TestWindow is in the windows list once constructed.
TEST_F(Registry, ListsWalkedInOrderOnCopies) {
    Updatable model("model"), late("late"), extra("extra");
    TestWindow a("a"), b("b");
    reg.insert(WindowRegistry::kLate, &late);
    reg.insert(WindowRegistry::kModel, &model);
    reg.insert(WindowRegistry::kModel, &model);  // once only
    EXPECT_EQ(reg.count(WindowRegistry::kModel), 1);
    EXPECT_TRUE(reg.contains(WindowRegistry::kWindows, &a));
    // An object added during the walk waits for the next one.
    a.during = [&] { reg.insert(WindowRegistry::kWindows, &extra); };
    reg.update_all();
    EXPECT_EQ(log, (std::vector<std::string>{"model", "a", "b", "late"}));
    a.during = nullptr;
    log.clear();
    reg.update_all();
    // The object inserted by the first walk now has its turn, after the windows that were in the
    // list before it.
    EXPECT_EQ(log, (std::vector<std::string>{"model", "a", "b", "extra", "late"}));
}

// Three windows are listed in the order closer, victim, last, so the deletion hits an entry that
// the walk has still to reach.
TEST_F(Registry, WindowDestroyedDuringTheWalkIsNotCalled) {
    TestWindow closer("closer");
    auto* victim = new TestWindow("victim");
    TestWindow last("last");
    // The walk's copy still holds "victim" when "closer" deletes it.
    closer.during = [&] {
        delete victim;
        victim = nullptr;
    };
    reg.update_all();
    // The deleted window is skipped and the walk goes on to the one after it.
    EXPECT_EQ(log, (std::vector<std::string>{"closer", "last"}));
    EXPECT_EQ(reg.count(WindowRegistry::kWindows), 2);
    closer.during = nullptr;
    log.clear();
    reg.update_all();
    EXPECT_EQ(log, (std::vector<std::string>{"closer", "last"}));
}

TEST_F(Registry, ReentrantUpdateReturnsAtOnceAndLateListFlushes) {
    FakeSceneSession scene;
    CountingLateList queue;
    TestWindow w("w");
    reg.insert(WindowRegistry::kModel, &scene);
    reg.insert(WindowRegistry::kLate, &queue);
    int nested = 0;
    w.during = [&] {
        EXPECT_TRUE(reg.updating());
        // The window's own hook makes this call. If it started another walk, it would reach the
        // same hook again and recurse without end.
        reg.update_all();
        ++nested;
    };
    reg.update_all();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"w"}));
    // One update despite two calls of update_all: the nested call did not walk the model list
    // either.
    EXPECT_EQ(scene.updates, 1);
    EXPECT_EQ(queue.flushes, 1);
    EXPECT_FALSE(reg.updating());
    // Both objects are locals, so they leave the shared registry before their addresses become
    // invalid.
    reg.remove(&scene);
    reg.remove(&queue);
}

TEST(ToolkitWindow, EditedMarkerInTheTitle) {
    // The steps are passed to set_edited in order and the last one is also the expected final
    // state, so a case needs at least one step. The title "A (1)" checks that clearing the mark
    // takes off the marker alone and not just any ending in parentheses; the double true checks
    // that the marker is not added twice.
    struct Case {
        const char* title;
        std::vector<bool> steps;
        const char* result;
    } cases[] = {
        {"Scene", {true}, "Scene (Edited)"},
        {"Scene", {true, false}, "Scene"},
        {"A (1)", {true, false}, "A (1)"},
        {"Scene", {true, true}, "Scene (Edited)"},
        {"Scene", {false}, "Scene"},
        {"", {true, false}, ""},
    };
    for (const Case& c : cases) {
        TestWindow w;
        w.set_title(c.title);
        for (bool on : c.steps) w.set_edited(on);
        EXPECT_STREQ(w.title().c_str(), c.result) << c.title;
        EXPECT_EQ(w.edited(), c.steps.back());
    }
    TestWindow w;
    w.set_title("Same");
    w.set_title("Same");
    // The second call with the same text does not reach the platform window, so the count stays at
    // 1.
    EXPECT_EQ(w.prim.title_sets, 1);
}

TEST(ToolkitWindow, ActivationStatusAndPlacement) {
    FakeHost host;
    ScopedHost scoped(&host);
    // On the heap, because the test deletes it while the host and the other window live on.
    auto* a = new TestWindow("a");
    TestWindow b("b");
    EXPECT_EQ(host.open.size(), 2u);
    EXPECT_EQ(a->activate(), a);
    // The result is the active window and not the one activated: b becomes the current window
    // while a stays the active one.
    EXPECT_EQ(b.activate(), a);  // the active window stays
    EXPECT_EQ(host.current, &b);
    a->set_status_text("main bar");
    EXPECT_EQ(host.status.text, "main bar");
    auto own = std::make_unique<FakeStatusPanes>();
    // Taken before the move, which leaves the unique_ptr null; the window holds the bar from then
    // on.
    FakeStatusPanes* own_bar = own.get();
    b.set_own_status_bar(std::move(own));
    b.set_status_text("own bar");
    EXPECT_EQ(own_bar->text, "own bar");
    // A window with a bar of its own leaves the host's text as the other window set it.
    EXPECT_EQ(host.status.text, "main bar");
    delete a;  // the active window goes: no dangling pointer is left
    EXPECT_EQ(host.active, nullptr);
    EXPECT_EQ(host.open.size(), 1u);
    b.set_placement(WindowRect{5, 6, 70, 80}, true);
    EXPECT_EQ(b.placement(), (WindowRect{5, 6, 70, 80}));
    EXPECT_TRUE(b.is_visible());
    b.deactivate();
    EXPECT_EQ(host.current, nullptr);
}

namespace {

struct FakePeer : ToolbarPeer {
    std::map<int, bool> checked, enabled;
    void set_checked(int id, bool on) override { checked[id] = on; }
    void set_enabled(int id, bool on) override { enabled[id] = on; }
    void set_active(bool) override {}
    void show_states(const WindowController&) override {}
};

// Makes a FakeGraphicTool for ids 1 to 9; counts actions and toggles.
struct TestController : WindowController {
    ToolLog log;
    std::vector<int> actions;
    // One state shared by all ids: the first toggle gives true, the next false, whichever id is
    // asked for.
    bool toggle = false;
    // The tool goes while the log it writes to is still there.
    ~TestController() override { set_tool(nullptr); }
    // Ids outside 1 to 9 give null, which is how the tests ask for a tool that cannot be made.
    GraphicTool* create_tool(int id) override { return id >= 1 && id <= 9 ? new FakeGraphicTool(id, &log) : nullptr; }
    void do_action(int id) override { actions.push_back(id); }
    bool toggle_state(int) override { return toggle = !toggle; }
};

GraphicKeyEvent modifiers(int held) {
    GraphicKeyEvent e;
    e.kind = GraphicKeyEvent::kModifiersChanged;
    e.modifiers = held;
    return e;
}

// Builds a button-down event; a test that needs a release changes the kind afterwards.
GraphicEvent press(int button, int held = 0) {
    GraphicEvent e;
    e.kind = GraphicEvent::kButtonDown;
    e.button = button;
    e.modifiers = held;
    return e;
}

}  // namespace

TEST(ToolTable, ModifierSwitchingBringsTheBaseToolBack) {
    TestController c;
    FakePeer peer;
    c.set_toolbar(&peer);
    ASSERT_TRUE(c.select_tool(1));
    // With Control held, the left button's tool is now 2 in place of the selected 1.
    c.set_tool_entry(ToolController::kLeftRow, ToolController::kControlColumn, 2);
    auto ctrl = modifiers(held_keys::kControl);
    c.modifier_change(ctrl);
    EXPECT_EQ(c.current_tool_id(), 2);
    EXPECT_TRUE(peer.checked[2]);
    EXPECT_FALSE(peer.checked[1]);
    auto none = modifiers(0);
    // The event that causes a switch is also passed on to the tool that comes in, so the log below
    // has a modifiers entry right after each of these activations. Tool 1 is made afresh here and
    // not kept from before.
    c.modifier_change(none);
    EXPECT_EQ(c.current_tool_id(), 1);
    // A lock key changes nothing of the tools.
    auto caps = modifiers(held_keys::kCapsLock);
    c.modifier_change(caps);
    EXPECT_EQ(c.current_tool_id(), 1);
    // Every tool made was deactivated and deleted before the next came.
    EXPECT_EQ(c.log.calls, (std::vector<std::string>{"1:activate", "1:deactivate", "1:deleted", "2:activate",
                                                     "2:modifiers", "2:deactivate", "2:deleted", "1:activate",
                                                     "1:modifiers", "1:modifiers"}));
    EXPECT_FALSE(c.select_tool(42));  // nothing made: the tool stays
    EXPECT_EQ(c.current_tool_id(), 1);
}

TEST(ToolTable, MiddleButtonSwitching) {
    TestController c;
    c.select_tool(1);
    // Off: a middle press reaches no tool.
    auto mid = press(GraphicEvent::kMiddle);
    c.button_down(mid);
    EXPECT_EQ(c.log.calls.back(), "1:activate");
    // From here a middle press brings in tool 3 until the button is released.
    c.set_middle_button_tool(3);
    c.button_down(mid);
    EXPECT_EQ(c.current_tool_id(), 3);
    EXPECT_EQ(c.log.calls.back(), "3:down");
    auto up = press(GraphicEvent::kMiddle);
    up.kind = GraphicEvent::kButtonUp;
    c.button_up(up);
    EXPECT_EQ(c.current_tool_id(), 1);
    // Left presses go straight to the tool.
    auto left = press(GraphicEvent::kLeft, held_keys::kShift);
    c.button_down(left);
    EXPECT_EQ(c.log.calls.back(), "1:down");
    // The held keys are taken from button events too, not just from modifier changes.
    EXPECT_EQ(c.last_modifiers(), held_keys::kShift);
    // A tool of -1 turns the switching off again, so the next middle press leaves tool 1 in place.
    c.set_middle_button_tool(-1);
    c.button_down(mid);
    EXPECT_EQ(c.current_tool_id(), 1);
}

TEST(ToolTable, ActionsTogglesKeysAndCommands) {
    FakeHost host;
    ScopedHost scoped(&host);
    TestController c;
    // Each row starts with the item id and its command number. The third value decides what the
    // command does, as the checks below show: 50072 (1) selects tool 2, 50075 (0) runs action 17
    // and 50080 (2) flips toggle 8.
    static const ToolbarButton buttons[] = {{-1, -1, 0}, {2, 50072, 1}, {17, 50075, 0}, {8, 50080, 2}};
    const ToolbarDescription d{"IDR_TEST_TOOLBAR", 4, 2, buttons};
    c.set_key_table(&d);
    c.select_tool(1);
    EXPECT_TRUE(c.handle_command(50072));
    EXPECT_EQ(c.current_tool_id(), 2);
    EXPECT_TRUE(c.handle_command(50075));
    EXPECT_EQ(c.actions, (std::vector<int>{17}));
    EXPECT_FALSE(c.handle_command(12345));
    // The first toggle turns the state on, which the button must then report as checked.
    c.handle_command(50080);
    bool checked = false, enabled = false;
    EXPECT_TRUE(c.button_state(50080, checked, enabled));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(c.button_state(50072, checked, enabled));
    EXPECT_TRUE(checked);  // the selected tool's button
    c.set_enabled_item(17, false);
    c.button_state(50075, checked, enabled);
    EXPECT_FALSE(enabled);
    // Refused during a drag.
    host.drag = true;
    c.run_action(17);
    c.run_toggle(8);
    // Still just the 17 from before the drag; the refused call added nothing.
    EXPECT_EQ(c.actions.size(), 1u);
    host.drag = false;
    // A key the tool declines goes to the hook, around the tool's deactivation.
    c.log.calls.clear();
    GraphicKeyEvent k;
    k.kind = GraphicKeyEvent::kKeyDown;
    c.key_down(k);
    // There is no "2:deleted" entry: the same tool is put aside for the hook and then activated
    // again.
    EXPECT_EQ(c.log.calls, (std::vector<std::string>{"2:key_down", "2:deactivate", "2:activate"}));
    // Disabled: nothing reaches the tool.
    c.set_enabled(false);
    c.log.calls.clear();
    c.key_down(k);
    auto left = press(GraphicEvent::kLeft);
    c.button_down(left);
    EXPECT_TRUE(c.log.calls.empty());
}

TEST(ToolTable, CapsLockSetsThePreciseCursor) {
    TestWindow w;  // outlives the controller that points at it
    TestController c;
    // Both directions are linked: the window knows its controller, and the controller has a window
    // whose cursor it can change.
    c.set_window(&w);
    w.set_controller(&c);
    auto caps = modifiers(held_keys::kCapsLock);
    c.modifier_change(caps);
    EXPECT_TRUE(w.precise_cursor);
    auto none = modifiers(0);
    c.modifier_change(none);
    EXPECT_FALSE(w.precise_cursor);
}
