// Canvas event handling: Shift-constrained drags, auto-scroll with its one
// program-wide repeat timer, and what a release or a destroyed canvas does
// to that timer.
#include <gtest/gtest.h>

#include <memory>

#include "CanvasRedrawQueue.h"
#include "GraphicEvent.h"
#include "GraphicTool.h"
#include "point_compare.h"
#include "QORTimer.h"
#include "TestCanvas.h"
#include "ToolController.h"
#include "StatusWindowHost.h"

namespace {

struct Handler : ToolController {
    GraphicTool* create_tool(int) override { return nullptr; }
};

// Notes each event's world position, and whether the repeat timer ran when
// the release arrived.
struct DragTool : GraphicTool {
    bool constrains = true;
    std::vector<Vector2> drags;
    int releases = 0;
    bool timer_at_release = false;
    bool constrains_drags() override { return constrains; }
    void drag(GraphicEvent& e) override { drags.push_back(e.position); }
    void release(GraphicEvent&) override {
        ++releases;
        timer_at_release = GraphicCanvas::repeat_timer() != nullptr;
    }
};

class ScrollingCanvas : public TestCanvas {
public:
    ScrollingCanvas() : TestCanvas(400, 300) { set_auto_scroll(true); }
};

class CanvasEvents : public ::testing::Test {
protected:
    void SetUp() override { CanvasRedrawQueue::instance().flush(); }
    void TearDown() override { CanvasRedrawQueue::instance().flush(); }

    static GraphicEvent event(GraphicCanvas& c, int kind, Vector2 at, int modifiers = 0) {
        GraphicEvent e;
        e.canvas = &c;
        e.kind = kind;
        e.position = at;
        e.modifiers = modifiers;
        return e;
    }
    static DragTool* use_tool(GraphicCanvas& c, Handler& h) {
        c.set_event_handler(&h);
        auto* tool = new DragTool;
        c.set_tool(tool);
        return tool;
    }
};

TEST_F(CanvasEvents, ShiftDragsSnapToTheNearestEighthOfATurn) {
    const struct {
        Vector2 to, expected;
    } cases[] = {
        {{10, 3}, {10, 0}},  {{10, 9}, {10, 10}},   {{-10, 9}, {-10, 10}}, {{1, 10}, {0, 10}},
        {{-10, -1}, {-10, 0}}, {{3, -10}, {0, -10}}, {{-9, -10}, {-9, -9}},
    };
    for (const auto& k : cases) {
        TestCanvas c;
        Handler h;
        DragTool* tool = use_tool(c, h);
        GraphicEvent press = event(c, GraphicEvent::kButtonDown, {0, 0});
        c.pointer_pressed(press);
        GraphicEvent drag = event(c, GraphicEvent::kDrag, k.to, 1);
        c.pointer_dragged(drag);
        ASSERT_EQ(tool->drags.size(), 1u);
        EXPECT_EQ(tool->drags[0], k.expected) << k.to.x << "," << k.to.y;
        c.set_event_handler(nullptr);
    }
}

TEST_F(CanvasEvents, DragsAreLeftAloneWithoutShiftOrAConstrainingTool) {
    for (const bool shift : {false, true}) {
        TestCanvas c;
        Handler h;
        DragTool* tool = use_tool(c, h);
        tool->constrains = !shift;  // Shift held but the tool declines; or no Shift
        GraphicEvent press = event(c, GraphicEvent::kButtonDown, {0, 0});
        c.pointer_pressed(press);
        GraphicEvent drag = event(c, GraphicEvent::kDrag, {10, 3}, shift ? 1 : 0);
        EXPECT_FALSE(c.constrain_drag(drag));
        c.pointer_dragged(drag);
        EXPECT_EQ(tool->drags.at(0), Vector2(10, 3));
        c.set_event_handler(nullptr);
    }
}

TEST_F(CanvasEvents, DragOutsideScrollsAndRepeatsUntilItComesBack) {
    ScrollingCanvas c;
    Handler h;
    DragTool* tool = use_tool(c, h);
    GraphicEvent press = event(c, GraphicEvent::kButtonDown, {100, 100});
    c.pointer_pressed(press);
    // 7 left of the view and 3 above it.
    GraphicEvent out = event(c, GraphicEvent::kDrag, {-7, 303});
    c.pointer_dragged(out);
    EXPECT_EQ(c.inq_origin(), Vector2(-7, 3));
    QORTimer_PBC* timer = GraphicCanvas::repeat_timer();
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(GraphicCanvas::kept_drag(), nullptr);
    EXPECT_EQ(GraphicCanvas::kept_drag()->position, Vector2(-7, 303));  // device
    // A tick re-sends the kept drag: the view moves on by the same amount.
    timer->fire();
    EXPECT_EQ(c.inq_origin(), Vector2(-14, 6));
    EXPECT_EQ(GraphicCanvas::repeat_timer(), timer);  // still the one timer
    ASSERT_EQ(tool->drags.size(), 2u);
    EXPECT_EQ(tool->drags[1], Vector2(-14, 306));
    // Back inside: timer and kept drag are gone.
    GraphicEvent in = event(c, GraphicEvent::kDrag, {50, 50});
    c.pointer_dragged(in);
    EXPECT_EQ(GraphicCanvas::repeat_timer(), nullptr);
    EXPECT_EQ(GraphicCanvas::kept_drag(), nullptr);
    EXPECT_EQ(c.inq_origin(), Vector2(-14, 6));
    c.set_event_handler(nullptr);
}

TEST_F(CanvasEvents, ReleaseStopsTheTimerBeforeTheToolSeesIt) {
    ScrollingCanvas c;
    Handler h;
    DragTool* tool = use_tool(c, h);
    // A release with no press only stops the timer.
    GraphicEvent stray = event(c, GraphicEvent::kButtonUp, {10, 10});
    c.pointer_released(stray);
    EXPECT_EQ(tool->releases, 0);
    GraphicEvent press = event(c, GraphicEvent::kButtonDown, {100, 100});
    c.pointer_pressed(press);
    GraphicEvent out = event(c, GraphicEvent::kDrag, {500, 100});
    c.pointer_dragged(out);
    ASSERT_NE(GraphicCanvas::repeat_timer(), nullptr);
    GraphicEvent up = event(c, GraphicEvent::kButtonUp, {50, 50});
    c.pointer_released(up);
    EXPECT_EQ(tool->releases, 1);
    EXPECT_FALSE(tool->timer_at_release);
    EXPECT_FALSE(c.pointer_down());
    // A drag after the release is not a drag.
    c.pointer_dragged(out);
    EXPECT_EQ(tool->drags.size(), 1u);
    c.set_event_handler(nullptr);
}

TEST_F(CanvasEvents, DestroyedCanvasLeavesNoTimerBehind) {
    Handler h;
    {
        ScrollingCanvas c;
        use_tool(c, h);
        GraphicEvent press = event(c, GraphicEvent::kButtonDown, {100, 100});
        c.pointer_pressed(press);
        GraphicEvent out = event(c, GraphicEvent::kDrag, {100, -40});
        c.pointer_dragged(out);
        ASSERT_NE(GraphicCanvas::repeat_timer(), nullptr);
        c.set_event_handler(nullptr);
    }
    EXPECT_EQ(GraphicCanvas::repeat_timer(), nullptr);
    EXPECT_EQ(GraphicCanvas::kept_drag(), nullptr);
}

// The application's pointer-down flag around presses and releases.
struct DragFlagHost : StatusWindowHost {
    bool drag = false;
    bool in_drag() const override { return drag; }
    void set_in_drag(bool on) override { drag = on; }
};

struct PressTool : GraphicTool {
    std::vector<bool> flag_at_press;
    void press(GraphicEvent&) override { flag_at_press.push_back(window_host()->in_drag()); }
};

TEST_F(CanvasEvents, PressesSetTheApplicationsPointerDownFlag) {
    DragFlagHost host;
    WindowHost* before = window_host();
    window_host() = &host;
    Handler h;
    {
        ScrollingCanvas c;
        c.set_event_handler(&h);
        auto* tool = new PressTool;
        c.set_tool(tool);
        GraphicEvent press = event(c, GraphicEvent::kButtonDown, {100, 100});
        c.pointer_pressed(press);
        EXPECT_TRUE(host.drag);
        // The second press of a double click reaches the tool with the flag
        // cleared, as if it were a fresh press; the flag is set after it.
        GraphicEvent second = event(c, GraphicEvent::kButtonDown, {100, 100});
        second.click_count = 2;
        c.pointer_pressed(second);
        EXPECT_TRUE(host.drag);
        GraphicEvent up = event(c, GraphicEvent::kButtonUp, {100, 100});
        c.pointer_released(up);
        EXPECT_FALSE(host.drag);
        EXPECT_EQ(tool->flag_at_press, (std::vector<bool>{false, false}));
        // A canvas destroyed mid-drag leaves the application out of the drag.
        c.pointer_pressed(press);
        ASSERT_TRUE(host.drag);
        c.set_event_handler(nullptr);
    }
    EXPECT_FALSE(host.drag);
    window_host() = before;
}

}  // namespace
