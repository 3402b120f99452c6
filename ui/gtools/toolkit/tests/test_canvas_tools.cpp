// The standard tools: picking with repeat cycling, Shift toggles, band
// selection and drags; the zoom tools' scales, limit and cursor; panning;
// the glyph zoom box.
#include "GlyphZoomBox.h"
#include "GraphicSelectionTool.h"
#include "GraphicZoomTool.h"
#include "QORMessage.h"
#include "RecordingPainter.h"
#include "ToolkitFixture.h"
#include "WindowCursors.h"

namespace {

// The pointer only carries the cursor number, so type 7 becomes 0x1007. It can be compared but
// must not be dereferenced.
const QORCursor* fake_cursor(int type) { return reinterpret_cast<const QORCursor*>(static_cast<intptr_t>(0x1000 + type)); }

class ToolTest : public ToolkitTest {
protected:
    // The hooks are global, so they are put back in TearDown() for the tests that follow.
    WindowCursorHooks saved;
    void SetUp() override {
        ToolkitTest::SetUp();
        saved = window_cursor_hooks();
        window_cursor_hooks().cursor_for_type = fake_cursor;
    }
    void TearDown() override {
        window_cursor_hooks() = saved;
        ToolkitTest::TearDown();
    }
    // The tags come in the order of the canvas's selection, so the tests check order as well as
    // membership. The cast holds because add() makes nothing but RectGraphics.
    std::vector<int> selected_tags() const {
        std::vector<int> tags;
        for (DisplayGraphic* g : canvas->inq_selection()) tags.push_back(static_cast<RectGraphic*>(g)->tag);
        return tags;
    }
    void move_pointer(double x, double y) {
        GraphicEvent e = event(GraphicEvent::kMove, x, y);
        toolkit->pointer_move(e);
    }
};

}  // namespace

TEST_F(ToolTest, RepeatedClicksCycleThroughStackedGraphicsUntilThePointerMoves) {
    // Both rectangles contain (20, 20), so both are hit at distance 0. A graphic that was picked
    // answers a repeat with a miss, which lets the next click reach the other one.
    add(0, 0, 50, 50, 1);
    add(10, 10, 40, 40, 2);
    toolkit->select_default_tool();
    click(20, 20);
    EXPECT_EQ(selected_tags(), std::vector<int>{1});
    click(20, 20);  // the same spot: the next one down the stack
    EXPECT_EQ(selected_tags(), std::vector<int>{2});
    click(20, 20);  // every graphic passed: picking starts again, the selection first
    EXPECT_EQ(selected_tags(), std::vector<int>{2});

    struct Case {
        const char* between;
        int modifiers;
    } breakers[] = {{"move", 0}, {"shift", 1}};
    for (const Case& k : breakers) {
        SCOPED_TRACE(k.between);
        click(200, 200);  // elsewhere: the cycle ends, nothing selected
        click(20, 20);
        click(20, 20);
        ASSERT_EQ(selected_tags(), std::vector<int>{2});
        // modifiers doubles as the switch between the cases: 0 moves the pointer a little before
        // the click, 1 clicks the same spot with Shift.
        if (k.modifiers == 0) move_pointer(21, 21);
        click(20, 20, k.modifiers);
        EXPECT_FALSE(static_cast<GraphicSelectionTool*>(toolkit->tool())->repeat_pick());
        if (k.modifiers == 0) {
            EXPECT_EQ(selected_tags(), std::vector<int>{2});  // a plain pick: the selected one first
        }
    }
}

TEST_F(ToolTest, ShiftPressTogglesByTheGraphicsAnswer) {
    RectGraphic* a = add(0, 0, 10, 10, 1);
    RectGraphic* b = add(100, 0, 110, 10, 2);
    // With Shift b answers whether it is not yet selected: true at the first press, so it joins a,
    // and false at the second, so it leaves.
    b->shift_toggles = true;
    toolkit->select_default_tool();
    click(5, 5);
    click(105, 5, 1);
    EXPECT_EQ(selected_tags(), (std::vector<int>{1, 2}));
    click(105, 5, 1);  // b answers "not selected" now: out, a stays
    EXPECT_EQ(selected_tags(), std::vector<int>{1});
    // Shows that a was not dropped and picked again on the way.
    EXPECT_EQ(a->deselections, 0);
}

TEST_F(ToolTest, BandOnEmptyCanvasClearsAndSelectsWhatTheBandAccepts) {
    // The band runs from 100 to 200. This rectangle lies wholly in it, while the next one ends at
    // x = 260 and fails contains_rect().
    RectGraphic* inside = add(110, 110, 120, 120, 1);
    add(150, 150, 260, 160, 2);  // reaches out of the band
    RectGraphic* before = add(0, 0, 10, 10, 3);
    toolkit->select_default_tool();
    click(5, 5);
    drag({100, 100}, {200, 200});
    EXPECT_EQ(selected_tags(), std::vector<int>{1});
    EXPECT_EQ(before->deselections, 1);
    // A drag that begins on empty canvas draws a band and must not move the graphics it picks.
    EXPECT_EQ(inside->moves, 0);
    EXPECT_FALSE(toolkit->tool()->has_overlay());
}

TEST_F(ToolTest, DraggingMovesTheSelectionByThePointerPath) {
    RectGraphic* a = add(0, 0, 10, 10, 1);
    RectGraphic* other = add(100, 100, 110, 110, 2);
    toolkit->select_default_tool();
    // drag() goes through the midpoint (20, 15), so the tool gets two drag events. The whole path
    // is (30, 20), which takes the corner (0, 0) to (30, 20).
    drag({5, 5}, {35, 25});
    EXPECT_EQ(a->bounds(), QORRectangle(Vector2(30, 20), Vector2(40, 30)));
    // One move for two drag events: the bounds change once, by the full path.
    EXPECT_EQ(a->moves, 1);
    EXPECT_EQ(a->finished, 1);
    EXPECT_FALSE(a->draws_in_passes());
    EXPECT_EQ(other->moves, 0);
    click(300, 300);  // empty canvas: nothing stays selected
    EXPECT_TRUE(canvas->inq_selection().empty());
}

TEST_F(ToolTest, ZoomInScalesByBandOrClickAndStopsAtTheLimit) {
    struct Case {
        double scale;
        Vector2 from, to;
        double want;
        bool limit;
    } cases[] = {
        {1.0, {100, 100}, {300, 250}, 2.0, false},   // band 200 x 150 fills 400 x 300
        {1.0, {50, 60}, {51, 61}, 2.0, false},       // 1 x 1 device pixel: a click, doubled
        {2.0, {50, 60}, {50.5, 60.5}, 4.0, false},
        {80.0, {50, 60}, {50.001, 60.001}, 100.0, true},
    };
    toolkit->select_tool(GraphicToolkit::kZoomInTool);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        canvas->set_view(0, 0, k.scale, false);
        // Emptied for each case, so that a limit message found afterwards comes from this drag.
        window->set_status_text(QORString(""));
        drag(k.from, k.to);
        const Vector2 c((k.from.x + k.to.x) / 2, (k.from.y + k.to.y) / 2);
        EXPECT_NEAR(canvas->inq_scale(), k.want, 1e-9);
        // The band's centre must end up in the middle of the 400 x 300 canvas, hence the halves
        // 200 and 150. The first case has centre x 200 and so origin 200 - 100 = 100.
        EXPECT_NEAR(canvas->inq_origin().x, c.x - 200 / k.want, 1e-9);
        EXPECT_NEAR(canvas->inq_origin().y, c.y - 150 / k.want, 1e-9);
        EXPECT_EQ(window->status_text() == QORMessage("gtools/ZOOM_IN_LIMIT").text, k.limit);
        EXPECT_EQ(toolkit->tool()->inq_cursor(), fake_cursor(k.limit ? 10 : 7));
    }
    // At the limit a further zoom does nothing, and a new zoom tool starts with cursor 10.
    drag({50, 60}, {50.001, 60.001});
    // Compared exactly, because the release returns before it touches the view.
    EXPECT_EQ(canvas->inq_scale(), 100.0);
    toolkit->select_tool(GraphicToolkit::kZoomInTool);
    EXPECT_EQ(toolkit->tool()->inq_cursor(), fake_cursor(10));
}

TEST_F(ToolTest, ZoomOutFollowsItsFormulaAndNeverGoesBelowOne) {
    toolkit->select_tool(GraphicToolkit::kZoomOutTool);
    struct Case {
        double scale;
        Vector2 origin, at;
        double want, x, y;
    } cases[] = {
        // A click at 1.5 gives 1, not 0.75.
        {1.5, {0, 0}, {10, 10}, 1.0, 400 / 3.0 - 15, 100 - 15},
        // A click at scale 4 about the centre of the window (origin (0,0), centre (50, 37.5)).
        {4.0, {0, 0}, {50, 37.5}, 2.0, 50 - 100, 37.5 - 75},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        canvas->set_view(k.origin.x, k.origin.y, k.scale, false);
        // A click sends no drag between press and release, so the band has no size and the scale
        // is halved.
        click(k.at.x, k.at.y);
        EXPECT_NEAR(canvas->inq_scale(), k.want, 1e-9);
        EXPECT_NEAR(canvas->inq_origin().x, k.x, 1e-9);
        EXPECT_NEAR(canvas->inq_origin().y, k.y, 1e-9);
    }
}

TEST_F(ToolTest, PanKeepsTheWorldPointUnderThePointer) {
    toolkit->select_tool(GraphicToolkit::kPanTool);
    canvas->set_view(0, 0, 2, false);
    // Device positions reach the canvas, which hands world ones to the tool.
    const Vector2 device_from(40, 40), device_to(140, 90);
    GraphicEvent d = event(GraphicEvent::kButtonDown, device_from.x, device_from.y);
    // Sent through the canvas and not the toolkit, since turning device positions into world ones
    // is the canvas's part. At scale 2 the 100 pixels across are 50 world units.
    canvas->pointer_pressed(d);
    // Taken before the drag, because panning changes what canvas_to_world() gives.
    const Vector2 grabbed = canvas->canvas_to_world(device_from);
    GraphicEvent m = event(GraphicEvent::kDrag, device_to.x, device_to.y);
    canvas->pointer_dragged(m);
    EXPECT_NEAR(canvas->canvas_to_world(device_to).x, grabbed.x, 1e-9);
    EXPECT_NEAR(canvas->canvas_to_world(device_to).y, grabbed.y, 1e-9);
    GraphicEvent u = event(GraphicEvent::kButtonUp, device_to.x, device_to.y);
    canvas->pointer_released(u);
    // The release must not shift the view a second time.
    EXPECT_NEAR(canvas->canvas_to_world(device_to).x, grabbed.x, 1e-9);
    EXPECT_EQ(host.status.text, QORMessage("gtools/PAN").text.c_str());
}

namespace {
// Keeps each damaged rectangle, so the test can see how much a drag asks to repaint.
struct BoxHost : GlyphZoomBoxHost {
    std::vector<QORRectangle> damaged;
    bool damage(const QORRectangle& r) override {
        damaged.push_back(r);
        return true;
    }
};
}  // namespace

TEST_F(ToolTest, GlyphZoomBoxRepaintsWhatItSweepsAndDrawsGrey) {
    BoxHost h;
    GlyphZoomBox box(&h);
    box.start(event(GraphicEvent::kButtonDown, 50, 50));
    EXPECT_TRUE(box.drag(event(GraphicEvent::kDrag, 30, 70)));
    // The corners are put in order: dragging left from 50 to 30 still gives a box with its minimum
    // at 30.
    EXPECT_EQ(box.box(), QORRectangle(Vector2(30, 50), Vector2(50, 70)));
    box.drag(event(GraphicEvent::kDrag, 60, 40));
    // The old box reaches from (30, 50) to (50, 70) and the new one from (50, 40) to (60, 50); one
    // rectangle around both erases the first and shows the second.
    EXPECT_EQ(h.damaged.back(), QORRectangle(Vector2(30, 40), Vector2(60, 70)));  // old and new box
    box.finish(event(GraphicEvent::kButtonUp, 60, 40));
    EXPECT_EQ(box.result().rect(), QORRectangle(Vector2(50, 40), Vector2(60, 50)));
    box.draw(canvas->painter());
    const auto& calls = canvas->painter().calls;
    ASSERT_GE(calls.size(), 2u);
    // The colour is looked for in the call just before the last one; the size check above keeps
    // the index valid.
    EXPECT_NE(calls[calls.size() - 2].find("colour 0.2 0.2 0.2"), std::string::npos) << calls[calls.size() - 2];

    GlyphZoomBox click(&h);
    click.start(event(GraphicEvent::kButtonDown, 5, 5));
    click.finish(event(GraphicEvent::kButtonUp, 5, 5));
    // A press and release on one spot gives a box without size, which still counts as a result.
    EXPECT_FALSE(click.result().is_empty());
}
