// Graphic tools: snapping to the anchor, to graphics and to the grid, the
// status message of a snap, the modifier keys, and the rubber band.
#include <gtest/gtest.h>

#include "CanvasRedrawQueue.h"
#include "DisplayGrid.h"
#include "FakeMdiHost.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "GraphicTool.h"
#include "QORWindow.h"
#include "RubberBand.h"
#include "StatusWindowHost.h"
#include "TestCanvas.h"
#include "WindowCursors.h"
#include "WindowHost.h"

// Compares exactly, without a tolerance: a snapped point must take over the target's coordinates
// as they are.
static bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }

namespace {

using StatusHost = StatusWindowHost;

// Each test gets a fresh canvas and tool, and a window that the host reports as active, so that
// status messages have somewhere to go. The host is reached through the program-wide window_host()
// pointer, which SetUp sets and TearDown clears.
class Tools : public ::testing::Test {
protected:
    StatusHost host;
    std::unique_ptr<QORWindow> window;
    TestCanvas canvas;
    GraphicTool tool;

    void SetUp() override {
        window_host() = &host;
        window = std::make_unique<QORWindow>();
        host.active = window.get();
    }
    void TearDown() override {
        // The window goes while the host is still installed, the reverse of SetUp. The redraw
        // queue is flushed here because the canvas member still exists; members are destroyed only
        // after TearDown.
        window.reset();
        window_host() = nullptr;
        CanvasRedrawQueue::instance().flush();
    }
    // The kind defaults to a drag because snapping needs an event that canvas_of answers with a
    // canvas; the kWheel event in the next test gets none, although its canvas field is set as
    // well.
    GraphicEvent event(double x, double y, int modifiers = 0, int kind = GraphicEvent::kDrag) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = &canvas;
        e.position = Vector2(x, y);
        e.modifiers = modifiers;
        return e;
    }
};

// The cases lie around a squared tolerance of 26. The point (13, 14) is 3 and 4 away, 9 + 16 = 25,
// so it shows that the distance is measured diagonally and not per axis.
TEST_F(Tools, SnapsToTheAnchorWithinTheTolerance) {
    tool.set_anchor(event(10, 10));
    EXPECT_TRUE(tool.snapped());
    struct Case {
        Vector2 at;
        int modifiers;
        bool snaps;
    } cases[] = {
        {{15, 10}, 0, true},    // 25 < 26
        {{15.1, 10}, 0, false},  // 26.01 > 26
        {{13, 14}, 0, true},
        {{15, 10}, 8, false},   // right Alt
        {{15, 10}, 1, true},    // Shift keeps anchor snapping
    };
    for (const Case& k : cases) {
        Vector2 p = k.at;
        // Cleared on each turn, so that a message left by an earlier case cannot pass for one of
        // this case.
        host.status.text = "";
        EXPECT_EQ(tool.snap(p, event(p.x, p.y, k.modifiers)), k.snaps) << k.at.x;
        EXPECT_EQ(p, k.snaps ? Vector2(10, 10) : k.at);
        EXPECT_EQ(tool.snapped(), k.snaps);
        EXPECT_EQ(host.status.text.empty(), !k.snaps);
    }
    // An event of another kind has no canvas to snap with.
    Vector2 p(11, 10);
    // The point is only 1 from the anchor, so nothing but the event's kind can make this fail.
    EXPECT_FALSE(tool.snap(p, event(11, 10, 0, GraphicEvent::kWheel)));
    EXPECT_EQ(p, Vector2(11, 10));
}

TEST_F(Tools, GridOnlySnapMovesThePointQuietly) {
    canvas.inq_grid()->set_snap(true);
    canvas.inq_grid()->update_spacing();
    // Far out of reach of the point, so the anchor cannot take it and only the grid is left to
    // move it.
    tool.set_anchor(event(1000, 1000));
    Vector2 p(50, 70);
    host.status.text = "";
    // The result is false although the point moves: the canvas's snap_point changes it and still
    // answers null. Callers must therefore go on with the point, whatever snap returns.
    EXPECT_FALSE(tool.snap(p, event(50, 70)));
    EXPECT_EQ(p, Vector2(60, 60));
    EXPECT_TRUE(host.status.text.empty());
    EXPECT_FALSE(tool.snapped());
    EXPECT_EQ(tool.snap_detail(), 0);
}

TEST_F(Tools, GraphicSnapShowsTheMessage) {
    // Takes any point and moves it to (3, 4), far from both the start point and the anchor, so the
    // result can come from nowhere else.
    struct Magnet : DisplayGraphic {
        void draw(const QORRectangle&) override {}
        void attached() override {}
        bool snap_point(Vector2& p) override {
            p = Vector2(3, 4);
            return true;
        }
    };
    canvas.add_graphic(new Magnet);
    tool.set_anchor(event(1000, 1000));
    Vector2 p(50, 70);
    EXPECT_TRUE(tool.snap(p, event(50, 70)));
    EXPECT_EQ(p, Vector2(3, 4));
    EXPECT_FALSE(host.status.text.empty());
    EXPECT_EQ(host.status.text.find("[Unknown"), std::string::npos) << host.status.text;
    // Without an active window nothing is shown, and nothing fails.
    host.active = nullptr;
    host.status.text = "";
    p = Vector2(50, 70);
    EXPECT_TRUE(tool.snap(p, event(50, 70)));
    EXPECT_TRUE(host.status.text.empty());
}

// The pointer events here carry no modifiers, so the flag stored by modifiers_changed alone must
// block the snap; the table of the anchor test covers the other way, with the bit in the event
// itself.
TEST_F(Tools, RightAltTurnsSnappingOff) {
    tool.set_anchor(event(10, 10));
    GraphicKeyEvent k;
    k.kind = GraphicKeyEvent::kModifiersChanged;
    k.modifiers = 8;
    tool.modifiers_changed(k);
    EXPECT_FALSE(tool.snapping());
    Vector2 p(11, 10);
    EXPECT_FALSE(tool.snap(p, event(11, 10)));
    EXPECT_EQ(p, Vector2(11, 10));
    k.modifiers = 4;  // left Alt leaves it on
    tool.modifiers_changed(k);
    EXPECT_TRUE(tool.snapping());
}

TEST_F(Tools, DefaultsAndTheCursor) {
    EXPECT_EQ(tool.inq_tool_id(), static_cast<int>(0xFFFF0000u));
    EXPECT_TRUE(tool.constrains_drags());
    EXPECT_FALSE(tool.has_overlay());
    EXPECT_TRUE(tool.overlay_bounds().is_empty());
    EXPECT_EQ(tool.map_point(Vector2(2, 3)), Vector2(2, 3));
    EXPECT_EQ(tool.inq_drag_transform(), nullptr);
    GraphicKeyEvent k;
    EXPECT_FALSE(tool.key_down(k));
    // Null selects the cursor of type 0, whatever the cursor service gives.
    static int dummy;
    const QORCursor* arrow = shared_cursor(0);
    // The address of a static int serves as a cursor different from the arrow. It is only stored
    // and compared, never read as a cursor.
    tool.set_cursor(reinterpret_cast<const QORCursor*>(&dummy));
    EXPECT_EQ(tool.inq_cursor(), reinterpret_cast<const QORCursor*>(&dummy));
    tool.set_cursor(nullptr);
    EXPECT_EQ(tool.inq_cursor(), arrow);
}

TEST_F(Tools, RubberBandSpansFromItsAnchor) {
    RubberBand band;
    EXPECT_TRUE(band.result().is_empty());
    EXPECT_EQ(band.colour(), QORColour(0.5));
    band.start(event(10, 10, 0, GraphicEvent::kButtonDown));
    band.drag(event(4, 20));
    EXPECT_EQ(band.rectangle(), QORRectangle(Vector2(4, 10), Vector2(10, 20)));
    EXPECT_TRUE(band.result().is_empty());
    // The result spans from the press point to this event, x 10 to 12 and y 2 to 10; the last drag
    // position (4, 20) has no part in it.
    band.finish(event(12, 2, 0, GraphicEvent::kButtonUp));
    EXPECT_EQ(band.result().rect(), QORRectangle(Vector2(10, 2), Vector2(12, 10)));
    EXPECT_EQ(band.rectangle(), QORRectangle(Vector2(4, 10), Vector2(10, 20)));  // keeps the last drag
    // Finished at its anchor: a result of no size that is not empty.
    RubberBand still;
    still.start(event(7, 8));
    // No drag comes between, since finish measures from the anchor by itself.
    still.finish(event(7, 8));
    EXPECT_FALSE(still.result().is_empty());
    EXPECT_EQ(still.result().rect(), QORRectangle(Vector2(7, 8), Vector2(7, 8)));
    // Drawn as the dragged rectangle in the band's colour.
    band.set_colour(colour_red);
    // The expected call lists the corner and then the size: 4 10 is the corner, 6 10 the width and
    // height.
    band.draw(canvas.painter());
    EXPECT_EQ(canvas.painter().calls, (std::vector<std::string>{"colour 1 0 0", "stroke_rect 4 10 6 10"}));
}
}  // namespace
