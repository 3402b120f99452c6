// The canvas: world-to-device mapping, the view and its history, the
// selection, and what a redraw draws and refreshes of the tool overlay.
#include <gtest/gtest.h>

#include "CanvasFillGraphic.h"
#include "CanvasRedrawQueue.h"
#include "DisplayGrid.h"
#include "GraphicEvent.h"
#include "GraphicTool.h"
#include "point_compare.h"
#include "TestCanvas.h"
#include "ToolController.h"

namespace {

class Canvas : public ::testing::Test {
protected:
    void SetUp() override { CanvasRedrawQueue::instance().flush(); }
    void TearDown() override { CanvasRedrawQueue::instance().flush(); }
    static bool queued(const GraphicCanvas& c) { return CanvasRedrawQueue::instance().find(&c) >= 0; }
};

// A graphic that notes its draws and deselection into a shared log.
struct NotingGraphic : DisplayGraphic {
    std::string name;
    std::vector<std::string>* log;
    NotingGraphic(std::string n, std::vector<std::string>* l, const QORRectangle& b) : name(std::move(n)), log(l) {
        bounds() = b;
    }
    void draw(const QORRectangle&) override { log->push_back(name + " draw"); }
    void attached() override {}
    void deselected() override { log->push_back(name + " deselected"); }
};

TEST_F(Canvas, MapsWorldToDeviceAndBack) {
    TestCanvas c;
    c.set_view(10, 20, 4, false);
    EXPECT_EQ(c.world_to_canvas(Vector2(12, 21)), Vector2(8, 4));
    EXPECT_EQ(c.canvas_to_world(Vector2(8, 4)), Vector2(12, 21));
    EXPECT_DOUBLE_EQ(c.inq_pixel_size(), 0.25);
    // The visible world rectangle of a 400 x 300 surface.
    EXPECT_EQ(c.inq_world_rect(), QORRectangle(Vector2(10, 20), Vector2(110, 95)));
    BoundRect empty;
    EXPECT_TRUE(c.device_bound_rect_from_world(empty).is_empty());
    c.set_scale(2);
    EXPECT_DOUBLE_EQ(c.inq_pick_tolerance_squared(), 6.5);
}

TEST_F(Canvas, FitsAWorldRectangleCentred) {
    struct Case {
        QORRectangle world;
        Vector2 origin;
        double scale;
    } cases[] = {
        {QORRectangle(Vector2(0, 0), Vector2(100, 100)), {-16.6666667, 0}, 3},  // height limits: 300 / 100
        {QORRectangle(Vector2(10, 10), Vector2(210, 20)), {10, -60}, 2},        // width limits: 400 / 200
        {QORRectangle(Vector2(5, 5), Vector2(5, 50)), {0, 0}, 1},               // no area: unchanged
    };
    for (const Case& k : cases) {
        TestCanvas c;
        c.fit_world_rect(k.world);
        EXPECT_NEAR(c.inq_origin().x, k.origin.x, 1e-6);
        EXPECT_NEAR(c.inq_origin().y, k.origin.y, 1e-6);
        EXPECT_DOUBLE_EQ(c.inq_scale(), k.scale);
    }
}

TEST_F(Canvas, SmallViewChangesQueueNothing) {
    struct Case {
        double dx, dy, scale;
        bool changes;
    } cases[] = {
        {0.0002, 0.0002, 4, false},  // below 0.001 / 4 in both
        {0.0003, 0, 4, true},
        {0, -0.0003, 4, true},
        {0, 0, 4.0001, false},       // scale changes up to 0.0001 are ignored
        {0, 0, 4.0002, true},
        {0, 0, 0, false},            // not a usable scale
        {0, 0, -2, false},
    };
    for (const Case& k : cases) {
        TestCanvas c;
        c.set_view(10, 20, 4, false);
        CanvasRedrawQueue::instance().flush();
        c.set_origin(10 + k.dx, 20 + k.dy);
        c.set_scale(k.scale);
        EXPECT_EQ(queued(c), k.changes) << k.dx << " " << k.dy << " " << k.scale;
        EXPECT_EQ(c.inq_origin() != Vector2(10, 20) || c.inq_scale() != 4, k.changes);
        CanvasRedrawQueue::instance().flush();
    }
}

TEST_F(Canvas, ViewHistoryKeepsTheLastTen) {
    TestCanvas c;
    for (int i = 1; i <= 12; ++i) c.set_view(i, 0, 1, true);
    CanvasRedrawQueue::instance().flush();
    int popped = 0;
    double last = 0;
    while (c.previous_view()) {
        ++popped;
        last = c.inq_origin().x;
    }
    EXPECT_EQ(popped, 10);
    EXPECT_EQ(last, 2);  // views 0 and 1 fell off the front
    EXPECT_FALSE(queued(c));  // popping queues no repaint
    c.set_view(5, 5, 2, true);
    c.clear_view_history();
    EXPECT_FALSE(c.previous_view());
}

TEST_F(Canvas, SelectionKeepsOneEntryAndTellsOnClear) {
    std::vector<std::string> log;
    TestCanvas c;
    auto* a = new NotingGraphic("a", &log, QORRectangle());
    auto* b = new NotingGraphic("b", &log, QORRectangle());
    c.add_graphic(a);
    c.add_graphic(b);
    c.select(b);
    c.select(a);
    c.select(b);
    EXPECT_EQ(c.inq_selection(), (std::vector<DisplayGraphic*>{b, a}));
    EXPECT_TRUE(a->is_selected());
    c.deselect(a);
    c.deselect(a);  // not selected: nothing
    EXPECT_TRUE(log.empty());
    c.select(a);
    c.clear_selection();
    EXPECT_EQ(log, (std::vector<std::string>{"b deselected", "a deselected"}));
    EXPECT_TRUE(c.inq_selection().empty());
    // Null-safe helpers.
    select_on(nullptr, a);
    clear_selection_of(nullptr);
    // A removed graphic leaves the selection with it.
    c.select(a);
    c.remove_graphic(a);
    EXPECT_TRUE(c.inq_selection().empty());
}

TEST_F(Canvas, SelectionWalkDropsTheCurrentGraphic) {
    std::vector<std::string> log;
    TestCanvas c;
    DisplayGraphic* g[3];
    for (int i = 0; i < 3; ++i) {
        g[i] = new NotingGraphic(std::string(1, char('a' + i)), &log, QORRectangle());
        c.add_graphic(g[i]);
        c.select(g[i]);
    }
    GraphicCanvasSelectionIt it(c);
    EXPECT_EQ(it.next(), g[0]);
    it.deselect_current();  // the first: the walk starts over
    EXPECT_EQ(it.next(), g[1]);
    EXPECT_EQ(it.next(), g[2]);
    it.deselect_current();
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(c.inq_selection(), (std::vector<DisplayGraphic*>{g[1]}));
    EXPECT_EQ(log, (std::vector<std::string>{"a deselected", "c deselected"}));
}

TEST_F(Canvas, DrawsOnlyGraphicsThatMeetTheRectangle) {
    std::vector<std::string> log;
    TestCanvas c;
    c.add_graphic(new NotingGraphic("inside", &log, QORRectangle(Vector2(10, 10), Vector2(20, 20))));
    c.add_graphic(new NotingGraphic("outside", &log, QORRectangle(Vector2(500, 10), Vector2(520, 20))));
    c.add_graphic(new NotingGraphic("top", &log, QORRectangle(Vector2(0, 0), Vector2(400, 300))));
    c.draw_rect(QORRectangle(Vector2(0, 0), Vector2(100, 100)));
    EXPECT_EQ(log, (std::vector<std::string>{"inside draw", "top draw"}));
    // The white background fills the redrawn part of the visible area.
    EXPECT_EQ(c.painter().calls_of("fill"), (std::vector<std::string>{"fill 0 0 100 100"}));
    log.clear();
    c.painter().calls.clear();
    // An empty rectangle draws nothing of the scene but still clears the overlay.
    c.draw_rect(QORRectangle());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(c.painter().calls, (std::vector<std::string>{"clear"}));
    // Outside the view: nothing either.
    c.painter().calls.clear();
    c.draw_rect(QORRectangle(Vector2(1000, 1000), Vector2(1100, 1100)));
    EXPECT_TRUE(log.empty());
    // The full-redraw flag widens every redraw to the view.
    c.set_full_redraw(true);
    c.painter().calls.clear();
    c.draw_rect(QORRectangle(Vector2(0, 0), Vector2(10, 10)));
    EXPECT_EQ(c.painter().calls_of("fill"), (std::vector<std::string>{"fill 0 0 400 300"}));
}

// A controller whose only tool has an overlay of given world bounds.
struct OverlayTool : GraphicTool {
    BoundRect bounds;
    int draws = 0;
    bool has_overlay() override { return true; }
    BoundRect overlay_bounds() override { return bounds; }
    void draw_overlay(GraphicCanvasPainter&) override { ++draws; }
};
struct OneToolController : ToolController {
    GraphicTool* create_tool(int) override { return nullptr; }
};

TEST_F(Canvas, OverlayRedrawCoversOldNewAndPendingAreas) {
    TestCanvas c;
    OneToolController h;
    c.set_event_handler(&h);
    auto* tool = new OverlayTool;
    c.set_tool(tool);
    ASSERT_EQ(h.tool(), tool);
    tool->bounds = BoundRect(QORRectangle(Vector2(10, 10), Vector2(20, 20)));
    c.draw_rect(QORRectangle(Vector2(100, 100), Vector2(110, 110)));
    ASSERT_EQ(c.overlay_areas.size(), 1u);
    // New overlay grown by 2 pixels, united with the area just drawn.
    EXPECT_EQ(c.overlay_areas[0].rect(), QORRectangle(Vector2(8, 8), Vector2(110, 110)));
    EXPECT_EQ(c.inq_overlay_area().rect(), QORRectangle(Vector2(8, 8), Vector2(22, 22)));
    EXPECT_TRUE(c.inq_pending_area().is_empty());
    // The tool moves: old and new overlay, no pending area.
    tool->bounds = BoundRect(QORRectangle(Vector2(50, 50), Vector2(60, 60)));
    c.draw_rect(QORRectangle());
    EXPECT_EQ(c.overlay_areas.back().rect(), QORRectangle(Vector2(8, 8), Vector2(62, 62)));
    EXPECT_EQ(tool->draws, 2);
    c.set_tool(nullptr);  // the tool is deleted
    c.set_event_handler(nullptr);
}

TEST_F(Canvas, EventsReachTheHandlerInWorldCoordinates) {
    struct Seen : GraphicTool {
        std::vector<Vector2> at;
        void press(GraphicEvent& e) override { at.push_back(e.position); }
        void release(GraphicEvent& e) override { at.push_back(e.position); }
        void move(GraphicEvent& e) override { at.push_back(e.position); }
    };
    TestCanvas c;
    c.set_view(10, 20, 4, false);
    OneToolController h;
    c.set_event_handler(&h);
    auto* tool = new Seen;
    c.set_tool(tool);
    GraphicEvent e;
    e.kind = GraphicEvent::kButtonDown;
    e.position = Vector2(8, 4);
    c.pointer_pressed(e);
    EXPECT_TRUE(c.pointer_down());
    e.position = Vector2(0, 0);
    c.pointer_released(e);
    EXPECT_FALSE(c.pointer_down());
    e.position = Vector2(4, 8);
    c.pointer_moved(e);
    EXPECT_EQ(tool->at, (std::vector<Vector2>{Vector2(12, 21), Vector2(10, 20), Vector2(11, 22)}));
    c.set_event_handler(nullptr);
    // Without a handler nothing is told, and set_tool deletes the tool.
    c.pointer_moved(e);
    c.set_tool(new Seen);
}

TEST_F(Canvas, SnapPointTriesGraphicsThenTheGrid) {
    struct Snapper : DisplayGraphic {
        void draw(const QORRectangle&) override {}
        void attached() override {}
        bool snap_point(Vector2& p) override {
            if (p.x < 0) return false;
            p = Vector2(1, 1);
            return true;
        }
    };
    TestCanvas c;
    auto* s = new Snapper;
    c.add_graphic(s);
    c.inq_grid()->set_snap(true);
    c.inq_grid()->update_spacing();
    struct Case {
        Vector2 in;
        int modifiers;
        bool by_graphic;
        Vector2 out;
    } cases[] = {
        {{5, 5}, 0, true, {1, 1}},
        {{-50, 35}, 0, false, {-60, 60}},  // the grid moves it, no graphic took it
        {{5, 5}, 1, false, {5, 5}},        // Shift: no snapping at all
        {{-50, 35}, 8, false, {-50, 35}},  // right Alt likewise
    };
    for (const Case& k : cases) {
        Vector2 p = k.in;
        EXPECT_EQ(c.snap_point(p, k.modifiers), k.by_graphic ? s : nullptr);
        EXPECT_EQ(p, k.out);
    }
}

TEST_F(Canvas, BackgroundIsReplacedAndDeviceSizeSet) {
    TestCanvas c;
    ASSERT_NE(c.inq_background(), nullptr);
    EXPECT_EQ(static_cast<BackgroundGraphic*>(c.inq_background())->inq_background_kind(), 2);
    c.set_background(new EmptyBackground);
    EXPECT_TRUE(queued(c));  // the old background's area is repainted
    c.reset_background();
    EXPECT_EQ(static_cast<CanvasColourStyle*>(c.inq_background())->colour(), QORColour(1, 1, 1));
    c.set_device_width(640);
    c.set_device_height(480);
    EXPECT_EQ(c.inq_device_rect(), QORRectangle(Vector2(0, 0), Vector2(640, 480)));
}
}  // namespace
