/*
 * Tests the command bar against a real main window, with a fake controller and a fake router in
 * place of the application's. The fixture creates a docked five-slot bar before each test, which
 * needs that toolbar's picture in the data directory. The tests cover creation and its refusals,
 * row wrapping, button states, command sending and the way the palette goes back after a pop-up.
 * The shared router and main frame are static, so tests that set them must leave them null.
 */
#include "CommandToolBar.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// The multiplane camera window's bar: a separator, three tools and an action.
const ToolbarButton kCameraButtons[] = {{-1, -1, 0}, {2, 50072, 1}, {123, 50076, 1}, {10, 50074, 1}, {17, 50075, 0}};
// Five slots in two rows; the separator counts as a slot.
const ToolbarDescription kCamera = {"IDR_CND_MP_TOOLBAR", 5, 2, kCameraButtons};

struct FakeController : ToolbarController {
    std::map<int, std::pair<bool, bool>> records;  // command -> (checked, enabled)
    bool active = true;
    bool button_state(int command, bool* checked, bool* enabled) const override {
        auto it = records.find(command);
        // False means the command has no record, which must leave its button untouched.
        if (it == records.end()) return false;
        *checked = it->second.first;
        *enabled = it->second.second;
        return true;
    }
    bool is_active() const override { return active; }
};

// Stands for the active window: with answer set it replies through show_states, with null it stays
// silent as if no window were active. It also logs the commands sent.
struct FakeRouter : ToolbarRouter {
    const ToolbarController* answer = nullptr;
    std::vector<int> commands;
    void ask_active_controller(CommandToolBar& bar) override {
        if (answer != nullptr) bar.show_states(answer);
    }
    void send_command(CommandToolBar&, int command) override { commands.push_back(command); }
};

class CommandToolBarTest : public testing::Test {
protected:
    // An ASSERT here, because the tests use the actions and the palette that a failed create would
    // not make.
    void SetUp() override { ASSERT_TRUE(bar.create(&frame)); }
    // The routers are locals of the test bodies, so the static pointer must be cleared before the
    // next test.
    void TearDown() override { CommandToolBar::set_router(nullptr); }

    std::vector<bool> enabled() const {
        std::vector<bool> out;
        // Starts at 1 because slot 0 is the separator and has no action.
        for (int i = 1; i < 5; ++i) out.push_back(bar.action_at(i)->isEnabled());
        return out;
    }
    // A button goes up over the palette, then the queued go-back runs.
    void release_over_palette() {
        const QPointF at(2, 2);
        QMouseEvent up(QEvent::MouseButtonRelease, at, bar.palette()->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        // The filter sees the release during this call but only queues the return; processEvents
        // then lets the zero timer fire. Without it the palette would still be where it popped up.
        QApplication::sendEvent(bar.palette(), &up);
        QApplication::processEvents();
    }

    QMainWindow frame;
    // Declared after the frame and so destroyed before it.
    CommandToolBar bar{nullptr, &kCamera, false};
};

std::set<int> wrapped_of(const CommandToolBar& bar, int n) {
    std::set<int> out;
    for (int i = 0; i < n; ++i) {
        // Converts to the 1-based numbers in which the row rule is stated.
        if (bar.is_wrapped(i)) out.insert(i + 1);
    }
    return out;
}

}  // namespace

TEST_F(CommandToolBarTest, CreatedDockedAndHiddenWithOneActionPerButton) {
    ASSERT_NE(bar.docked_bar(), nullptr);
    // The area is assigned even though the bar is hidden.
    EXPECT_EQ(frame.toolBarArea(bar.docked_bar()), Qt::TopToolBarArea);
    EXPECT_TRUE(bar.docked_bar()->isHidden());
    EXPECT_TRUE(bar.palette()->isHidden());
    EXPECT_EQ(bar.action_at(0), nullptr);  // the separator
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(bar.action_at(i), nullptr);
        EXPECT_EQ(bar.action_at(i)->data().toInt(), kCameraButtons[i].command);
        // The separator uses up no picture, so the strip must hold at least four cells for the
        // last button to have one.
        EXPECT_FALSE(bar.action_at(i)->icon().isNull());
    }
    EXPECT_TRUE(bar.action_at(1)->isCheckable());
    EXPECT_FALSE(bar.action_at(4)->isCheckable());  // an action, not a tool
}

TEST(CommandToolBar, RowsWrapAfterEveryNOverRButtons) {
    // Zeroed entries have command 0, not -1, so these are fifteen real buttons.
    static const ToolbarButton fifteen[15] = {};
    struct Case {
        ToolbarDescription description;
        std::set<int> wrapped;  // 1-based
    };
    // The step is the slot count over the rows, rounded down: 5 / 2 = 2 ends rows at 2 and 4, and
    // 15 / 3 = 5 ends them at 5, 10 and 15.
    const Case cases[] = {
        {{"IDR_CND_MP_TOOLBAR", 5, 2, kCameraButtons}, {2, 4}},
        {{"IDR_CND_MP_TOOLBAR", 5, 1, kCameraButtons}, {5}},
        {{"IDR_LAYOUT_TOOLBAR", 15, 3, fifteen}, {5, 10, 15}},
        {{"IDR_CND_MP_TOOLBAR", 2, 5, kCameraButtons}, {1, 2}},  // more rows than buttons
        {{"IDR_CND_MP_TOOLBAR", 3, 0, kCameraButtons}, {3}},     // rows below 1 count as 1
    };
    for (const Case& c : cases) {
        // Puts both numbers in a failure message: 5 buttons in 2 rows show as 52.
        SCOPED_TRACE(c.description.button_count * 10 + c.description.rows);
        QMainWindow frame;
        CommandToolBar bar(nullptr, &c.description, false);
        ASSERT_TRUE(bar.create(&frame));
        EXPECT_EQ(wrapped_of(bar, c.description.button_count), c.wrapped);
    }
}

TEST(CommandToolBar, ToolbarWithoutItsPictureIsNotCreated) {
    QMainWindow frame;
    // The second name is refused for its slash, whether or not such a picture exists.
    for (const char* name : {"IDR_NO_SUCH_TOOLBAR", "../cursors/IDC_X_CURSOR"}) {
        const ToolbarDescription missing = {name, 5, 2, kCameraButtons};
        CommandToolBar bar(nullptr, &missing, false);
        EXPECT_FALSE(bar.create(&frame));
    }
    // A refused create returns before it makes the tool bar, so nothing is left on the frame.
    EXPECT_TRUE(frame.findChildren<QToolBar*>().isEmpty());
    // With neither an argument nor a main frame there is no parent to use, and create must fail.
    CommandToolBar::set_main_frame(nullptr);
    CommandToolBar no_frame(nullptr, &kCamera, false);
    EXPECT_FALSE(no_frame.create(nullptr));
    CommandToolBar::set_main_frame(&frame);
    CommandToolBar on_main(nullptr, &kCamera, false);
    EXPECT_TRUE(on_main.create(nullptr));
    EXPECT_EQ(on_main.docked_bar()->parent(), &frame);
    CommandToolBar::set_main_frame(nullptr);
}

TEST_F(CommandToolBarTest, ButtonsFollowTheControllersRecords) {
    FakeController c;
    c.records = {{50072, {true, true}}, {50076, {false, false}}, {50075, {false, true}}};  // none for 50074
    // Disabled beforehand, so that the missing record for 50074 can be seen to change nothing.
    bar.action_at(3)->setEnabled(false);
    bar.show_states(&c);
    EXPECT_TRUE(bar.action_at(1)->isChecked());
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true}));  // 50074 left as it was

    // An inactive controller disables the buttons it has records for, while 50074 keeps the
    // enabled state just given to it.
    c.active = false;
    bar.action_at(3)->setEnabled(true);
    bar.show_states(&c);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));

    // A null controller has no records to consult, so 50074 is disabled too.
    bar.show_states(nullptr);
    EXPECT_EQ(enabled(), (std::vector<bool>(4, false)));
}

TEST_F(CommandToolBarTest, IdleUpdateDisablesEveryButtonUnlessTheActiveWindowAnswers) {
    FakeController c;
    c.records = {{50072, {false, true}}, {50076, {false, true}}, {50074, {false, true}}, {50075, {false, true}}};
    FakeRouter router;
    // Nobody can answer, which has the same effect as a router that stays silent.
    bar.idle_update();  // no router at all
    EXPECT_EQ(enabled(), (std::vector<bool>(4, false)));

    CommandToolBar::set_router(&router);
    router.answer = &c;
    // Reaches the fixture's bar through the list that create added it to.
    CommandToolBar::idle_update_all();
    EXPECT_EQ(enabled(), (std::vector<bool>(4, true)));

    router.answer = nullptr;  // no window of the family is active
    bar.idle_update();
    EXPECT_EQ(enabled(), (std::vector<bool>(4, false)));
}

// The router is set after the bar was created, so this also shows that it is looked up at the
// press.
TEST_F(CommandToolBarTest, PressedButtonSendsItsCommandToTheFamily) {
    FakeRouter router;
    CommandToolBar::set_router(&router);
    bar.action_at(2)->trigger();
    bar.action_at(4)->trigger();
    EXPECT_EQ(router.commands, (std::vector<int>{50076, 50075}));
}

TEST_F(CommandToolBarTest, HiddenBarPoppedUpUnderThePointerHidesAgainOnRelease) {
    EXPECT_TRUE(bar.pop_up_at(200, 150));
    ASSERT_TRUE(bar.palette()->isVisible());
    EXPECT_EQ(bar.pop_up_state(), 1);
    const QRect r = bar.palette()->frameGeometry();
    // The palette has no frame, so its corner is the point less half its size, and 10 higher.
    EXPECT_EQ(r.topLeft(), QPoint(200 - r.width() / 2, 150 - r.height() / 2 - 10));

    // The palette is visible now, but state 1 must survive, or the release would leave it on
    // screen.
    EXPECT_TRUE(bar.pop_up_again());  // the same point, still "was hidden"
    EXPECT_EQ(bar.pop_up_state(), 1);
    EXPECT_EQ(bar.palette()->frameGeometry(), r);

    release_over_palette();
    EXPECT_FALSE(bar.palette()->isVisible());
    EXPECT_EQ(bar.pop_up_state(), 0);
}

// State 2 remembers the corner: the palette moves from (50, 60) to the pop-up and back, and stays
// visible throughout.
TEST_F(CommandToolBarTest, FloatingBarGoesBackToItsCornerOnRelease) {
    bar.float_at(QPoint(50, 60));
    ASSERT_TRUE(bar.pop_up_at(300, 200));
    EXPECT_EQ(bar.pop_up_state(), 2);
    EXPECT_NE(bar.palette()->pos(), QPoint(50, 60));
    release_over_palette();
    EXPECT_TRUE(bar.palette()->isVisible());
    EXPECT_EQ(bar.palette()->pos(), QPoint(50, 60));
    EXPECT_EQ(bar.pop_up_state(), 0);
}

TEST_F(CommandToolBarTest, VisibleDockedBarIsLeftAlone) {
    // A child widget counts as visible only while its window is shown, so showing the bar alone
    // would not be enough.
    frame.show();
    bar.docked_bar()->show();
    // True here means that the bar can already be seen, not that the palette was popped up.
    EXPECT_TRUE(bar.pop_up_at(100, 100));
    EXPECT_FALSE(bar.palette()->isVisible());
    EXPECT_EQ(bar.pop_up_state(), 0);
}
