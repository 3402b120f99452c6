// The canvas root: its camera and view history, and what reaches its window
// from the glyphs below; and the clip group's drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CapturedStderr.h"
#include "GlyphCanvasRoot.h"
#include "GlyphCaptionGroup.h"
#include "GlyphClipGroup.h"
#include "GlyphFakes.h"

namespace {
using Log = std::vector<std::string>;

// Writes down what the root asks of its window as text, in order of arrival, so a test can compare
// both the requests and their sequence. The visible rectangle is a plain field that a test may
// replace to imitate another window size.
class FakeWindow : public GlyphRootWindow {
public:
    Log log;
    QORRectangle visible{Vector2(0, 0), Vector2(100, 100)};
    void repaint(const QORRectangle& r) override { log.push_back("repaint " + rect_text(r)); }
    QORRectangle inq_visible_rect() override { return visible; }
    void update_requested() override { log.push_back("update"); }
    void glyphs_changed(int code) override { log.push_back("changed " + std::to_string(code)); }
};

struct Root : ::testing::Test {
    FakeWindow window;
    // Must stay declared after the window: members are built in order and destroyed in reverse, so
    // the window exists for the root's whole life.
    GlyphCanvasRoot root{&window};
    std::string view() {
        std::ostringstream out;
        out << root.inq_origin_x() << ' ' << root.inq_origin_y() << ' ' << root.inq_zoom();
        return out.str();
    }
    // Where the camera puts a content point.
    std::string shown(const Vector2& p) { return point_text(project_point(*root.inq_transform(), p)); }
};

TEST_F(Root, StartsWithTheContentGroupAndTheIdentityView) {
    ASSERT_EQ(root.inq_sub_glyphs()->size(), 1u);
    EXPECT_EQ((*root.inq_sub_glyphs())[0], root.inq_content());
    EXPECT_EQ(view(), "0 0 1");
    EXPECT_EQ(shown(Vector2(3, 4)), "3 4");
    EXPECT_EQ(root.inq_history_size(), 0);
}

// The camera subtracts the origin and then scales: (15 - 10) * 2 = 10 and (25 - 20) * 2 = 10. The
// window hears of the change, code 2, before the repaint of its whole visible area. With false as
// the last argument the earlier view is not remembered.
TEST_F(Root, SetViewMovesTheCameraAndRepaintsTheWindow) {
    CountingWatcher w;
    root.add_bounds_watcher(&w);
    window.log.clear();
    root.set_view(10, 20, 2, false);
    EXPECT_EQ(shown(Vector2(15, 25)), "10 10");
    EXPECT_EQ(w.notices, 1);
    EXPECT_EQ(window.log, (Log{"changed 2", "repaint 0 0 100 100"}));
    EXPECT_EQ(root.inq_history_size(), 0);
}

// The first two cases differ from the current view by only a millionth and count as unchanged. The
// others carry a zoom that is zero, negative, too large or not a number, or an origin that is not
// a number. All ask to be remembered, yet none may leave a history entry.
TEST_F(Root, RefusedOrUnchangedViewsDoNothing) {
    root.set_view(1, 1, 2, false);
    window.log.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, y, zoom;
    } cases[] = {{1.000001, 1, 2}, {1, 1, 2.000001}, {5, 5, 0}, {5, 5, 2000000}, {5, 5, nan}, {5, 5, -1}, {nan, 5, 2}};
    for (const auto& c : cases) root.set_view(c.x, c.y, c.zoom, true);
    EXPECT_EQ(view(), "1 1 2");
    EXPECT_EQ(root.inq_history_size(), 0);
    EXPECT_TRUE(window.log.empty());
}

TEST_F(Root, HistoryKeepsTheLastTenViewsNewestFirst) {
    for (int i = 1; i <= 11; ++i) root.set_view(i, 0, 1, true);
    // Remembered: the views before each step, (0..10, 0); the first one dropped.
    for (int i = 10; i >= 1; --i) {
        ASSERT_TRUE(root.previous_view());
        EXPECT_EQ(view(), std::to_string(i) + " 0 1");
    }
    EXPECT_FALSE(root.previous_view());
    // Puts a fresh entry in the history, which the loop above has emptied; without it the check
    // after clearing would prove nothing.
    root.set_view(3, 3, 1, true);
    root.clear_view_history();
    EXPECT_FALSE(root.previous_view());
}

// A shift of 0.000001 is dropped and one of 0.00001 is taken. The origin moves against the pan,
// because content shifted right means that the window starts further left.
TEST_F(Root, PanIgnoresTinyMovesAndKeepsTheHistory) {
    root.pan(0.000001, 0);
    EXPECT_EQ(view(), "0 0 1");
    window.log.clear();
    root.pan(0.00001, 0);
    EXPECT_DOUBLE_EQ(root.inq_origin_x(), -0.00001);
    EXPECT_FALSE(window.log.empty());
    EXPECT_EQ(root.inq_history_size(), 0);
}

// The stored origin and the camera's transform part ways here: a preview changes only the
// transform, so code that needs the picture as shown must read the transform and not the origin.
TEST_F(Root, PreviewPanShowsTheShiftButKeepsTheOrigin) {
    root.preview_pan(5, 0);
    EXPECT_EQ(view(), "0 0 1");
    EXPECT_EQ(shown(Vector2(0, 0)), "5 0");
}

// The zoom is the smaller of 100 / 200 and 100 / 100, so 0.5. The window then spans 200 content
// units each way, and centring the rectangle's middle, y = 50, puts the origin at 50 - 100 = -50.
TEST_F(Root, FitRectFitsTheLongerSide) {
    root.fit_rect(QORRectangle(Vector2(0, 0), Vector2(200, 100)), true);
    EXPECT_EQ(view(), "0 -50 0.5");
    EXPECT_EQ(root.inq_history_size(), 1);
}

// Tries a rectangle of zero size first, then a default-constructed visible rectangle with a proper
// target. Both calls must leave the view as it was.
TEST_F(Root, FitRectOfNothingChangesNothing) {
    root.fit_rect(QORRectangle(Vector2(3, 3), Vector2(3, 3)), true);
    window.visible = QORRectangle();
    root.fit_rect(QORRectangle(Vector2(0, 0), Vector2(10, 10)), true);
    EXPECT_EQ(view(), "0 0 1");
}

// Canvas (50, 50) at zoom 2 is content (25, 25), hence 100 / 25 = 4. Taking the rectangle as
// content without mapping it back would give 2.
TEST_F(Root, ZoomToRectMapsTheCanvasRectBackThroughTheCamera) {
    root.set_view(0, 0, 2, false);
    const std::string text = stderr_of([&] { root.zoom_to_rect(QORRectangle(Vector2(0, 0), Vector2(50, 50)), false); });
    EXPECT_EQ(text, "");
    // Content (0, 0)-(25, 25) fills the 100 x 100 window.
    EXPECT_EQ(view(), "0 0 4");
}

// The damaged rectangle is doubled by the camera, but the margin is added after that and unscaled:
// 2 - 3 = -1 and 10 + 3 = 13. Setting the margin sends no request of its own.
TEST_F(Root, RequestsFromTheContentReachTheWindowThroughTheCamera) {
    root.set_view(0, 0, 2, false);
    TestGlyph g;
    root.inq_content()->add_sub(0, &g);
    window.log.clear();
    g.damage(QORRectangle(Vector2(1, 1), Vector2(5, 5)));
    g.set_margin(QORRectangle(Vector2(-3, -3), Vector2(3, 3)));
    g.damage(QORRectangle(Vector2(1, 1), Vector2(5, 5)));
    g.changed(1);
    g.request_update();
    EXPECT_EQ(window.log, (Log{"repaint 2 2 10 10", "repaint -1 -1 13 13", "changed 1", "update"}));
}

TEST_F(Root, BoundsChangeBelowRepaintsTheOldBoundsAndTheWindow) {
    TestGlyph g;
    g.next_bounds = box(1, 1, 2, 2);
    // Gives the glyph its old bounds before it joins the root, so that the later update has a real
    // area to clear.
    g.compute_bounds();
    root.inq_content()->add_sub(0, &g);
    window.log.clear();
    g.next_bounds = box(4, 4, 5, 5);
    g.update_bounds();
    // The old bounds are requested first. The new ones get no request of their own, since the
    // repaint of the whole window covers them.
    EXPECT_EQ(window.log, (Log{"repaint 1 1 2 2", "repaint 0 0 100 100"}));
}

TEST_F(Root, DrawClearsThePainterClip) {
    RecordingGlyphPainter painter;
    root.draw(&painter);
    EXPECT_EQ(painter.calls, Log{"clear_clip"});
}

// The glyph outlives the root, so its placements must be emptied, or they would go on naming a
// group that is gone. The window gets no request while the root is being destroyed.
TEST(RootLifetime, DeletingTheRootAsksNothingOfTheWindow) {
    FakeWindow window;
    auto* root = new GlyphCanvasRoot(&window);
    TestGlyph g;
    root->inq_content()->add_sub(0, &g);
    window.log.clear();
    delete root;
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(g.inq_placements().empty());
}

// Until a clip is set, drawing sends the painter nothing. Setting one repaints the group's full
// bounds, 0 0 4 4, and not just the clip's 1 1 3 3, because what was drawn outside the new clip
// has to disappear too.
TEST_F(Root, ClipGroupClipsOnlyWithAClipAndRepaintsItsBounds) {
    GlyphClipGroup clip(&root);
    root.inq_content()->add_sub(0, &clip);
    RecordingGlyphPainter painter;
    clip.draw(&painter);
    EXPECT_TRUE(painter.calls.empty());
    TestGlyph g;
    g.next_bounds = box(0, 0, 4, 4);
    g.compute_bounds();
    clip.add_sub(0, &g);
    window.log.clear();
    clip.set_clip(box(1, 1, 3, 3));
    clip.draw(&painter);
    EXPECT_EQ(painter.calls, Log{"clip 1 1 3 3"});
    EXPECT_EQ(window.log, Log{"repaint 0 0 4 4"});
}
}  // namespace

namespace {
// In a 2 by 2 grid over the 100 x 100 window, column 1 and row 0 cover x 50 to 100 and y 0 to 50.
// The cell's transform halves the content and shifts it by 50, so (100, 100) lands on (100, 50).
TEST_F(Root, CaptionGroupFillsItsCellAndFollowsTheCamera) {
    GlyphCaptionGroup cell(&root, 2, 2, 1, 0);
    root.inq_content()->add_sub(0, &cell);
    EXPECT_TRUE(cell.inq_clip().rect() == QORRectangle(Vector2(50, 0), Vector2(100, 50)));
    EXPECT_EQ(point_text(project_point(*cell.inq_transform(), Vector2(100, 100))), "100 50");
    // Zoom 2: the visible content (0, 0)-(50, 50) goes to the same cell.
    root.set_view(0, 0, 2, false);
    // The cell's transform works below the camera: it takes (50, 50) to (50, 25), and the camera's
    // zoom of 2 then gives canvas (100, 50). The clip is the same before and after the zoom, so it
    // is held in canvas units.
    EXPECT_EQ(point_text(project_point(*cell.inq_transform(), Vector2(50, 50))), "50 25");
    EXPECT_EQ(shown(Vector2(50, 25)), "100 50");
    EXPECT_TRUE(cell.inq_clip().rect() == QORRectangle(Vector2(50, 0), Vector2(100, 50)));
}

TEST_F(Root, CaptionGroupWithoutCellsIsRefused) {
    GlyphCaptionGroup cell(&root, 1, 1, 0, 0);
    // Copied by value, since the pointer itself would show any later change and the comparison
    // could not fail.
    const Matrix44 before = *cell.inq_transform();
    const std::string text = stderr_of([&] { cell.set_cell(0, 2, 0, 0); });
    EXPECT_NE(text.find("GlyphCaptionGroup needs at least one column and one row\n"), std::string::npos);
    EXPECT_EQ(point_text(project_point(*cell.inq_transform(), Vector2(7, 7))), point_text(project_point(before, Vector2(7, 7))));
}

// Deleted first, the caption group has to take itself off the root's bounds watchers. When the
// root goes first, the group must no longer reach for it, and both a new cell and its own deletion
// have to work without a root.
TEST(CaptionLifetime, CaptionGroupAndRootGoInEitherOrder) {
    FakeWindow window;
    auto* root = new GlyphCanvasRoot(&window);
    auto* cell = new GlyphCaptionGroup(root, 1, 1, 0, 0);
    delete cell;
    EXPECT_TRUE(root->inq_bounds_watchers()->empty());
    cell = new GlyphCaptionGroup(root, 1, 1, 0, 0);
    delete root;
    cell->set_cell(2, 2, 1, 1);
    delete cell;
}
}  // namespace
