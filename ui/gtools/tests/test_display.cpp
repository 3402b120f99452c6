// Display graphics: the list's order, the canvas-covering graphics, the grid
// (spacing, lines, snapping, refused settings) and the shared markers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CanvasFillGraphic.h"
#include "CanvasRedrawQueue.h"
#include "CapturedStderr.h"
#include "DisplayGrid.h"
#include "DisplayMarker.h"
#include "QORPixmap.h"
#include "TestCanvas.h"
#include "point_compare.h"

namespace {
using Calls = std::vector<std::string>;

// TearDown runs after the test body has returned, when its local canvases are already destroyed.
// The queue is one shared instance, so the flush keeps leftover work out of the next test.
class Display : public ::testing::Test {
protected:
    void TearDown() override { CanvasRedrawQueue::instance().flush(); }
};

// Draws nothing and is told apart by its id, which the ordering callbacks read through inq_id. The
// attach count shows whether an insert attached the graphic exactly once.
struct Named : DisplayGraphic {
    int id;
    int attaches = 0;
    explicit Named(int i) : id(i) {}
    void draw(const QORRectangle&) override {}
    void attached() override { ++attaches; }
    int inq_id() override { return id; }
};

// One program-error line: the source, a line number, the text.
bool reported(const std::string& err, const std::string& source, const std::string& text) {
    // The size check comes first because the subtraction below would wrap on a shorter text. It
    // also demands at least one character between source and text, where the unchecked line number
    // stands. The last condition allows a single newline, at the very end, so two reports in a row
    // fail.
    return err.size() > source.size() + text.size() && err.compare(0, source.size(), source) == 0 &&
           err.compare(err.size() - text.size(), text.size(), text) == 0 &&
           err.find('\n') == err.size() - 1;
}

// Follows the forward links only, so the tests check last() separately.
std::vector<int> ids(const DisplayGraphicList& list) {
    std::vector<int> out;
    for (DisplayGraphic* g = list.first(); g; g = g->next()) out.push_back(g->inq_id());
    return out;
}

TEST_F(Display, ListKeepsDrawingOrder) {
    TestCanvas c;
    DisplayGraphicList& list = c.inq_display_list();
    auto* first = new Named(1);
    // On an empty list there is no neighbour to order against, so the new graphic becomes both
    // first and last.
    list.insert_ordered(first, [](DisplayGraphic*, DisplayGraphic*) { return true; });
    EXPECT_EQ(list.first(), first);
    EXPECT_EQ(list.last(), first);
    EXPECT_EQ(first->inq_canvas(), &c);
    EXPECT_EQ(first->attaches, 1);
    // By id: each new graphic goes after the last one with a smaller id.
    const auto by_id = [](DisplayGraphic* a, DisplayGraphic* b) { return a->inq_id() < b->inq_id(); };
    // Starting from 1, the list grows to 1 5, then 1 3 5, then 0 1 3 5, as nothing is smaller than
    // 0, and 4 finally goes in after 3.
    for (int id : {5, 3, 0, 4}) list.insert_ordered(new Named(id), by_id);
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 3, 4, 5}));
    list.push_front(new Named(9));
    c.add_graphic(new Named(7));
    EXPECT_EQ(ids(list), (std::vector<int>{9, 0, 1, 3, 4, 5, 7}));
    EXPECT_EQ(list.first()->find_by_id(4)->inq_id(), 4);
    // The search begins behind the graphic it is called on. That graphic is 9 itself and no second
    // 9 follows, so the answer is null.
    EXPECT_EQ(list.first()->find_next_by_id(9), nullptr);
    DisplayGraphic* three = list.first()->find_by_id(3);
    // Detaching gives the graphic back alive, with its canvas and next link cleared. It belongs to
    // the test from here on, hence the delete below.
    c.detach_graphic(three);
    EXPECT_EQ(three->inq_canvas(), nullptr);
    EXPECT_EQ(three->next(), nullptr);
    EXPECT_EQ(ids(list), (std::vector<int>{9, 0, 1, 5 - 1, 5, 7}));
    delete three;
    c.remove_graphic(list.last());
    c.remove_graphic(list.first());
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 4, 5}));
    c.clear_graphics();
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
}

// Ids of 100 and up trail: each other graphic goes before the run of them
// at the end. The run's start is kept between inserts, so each step changes
// the list in a way that must not leave a stale start behind.
TEST_F(Display, InsertsBeforeTheTrailingRunAsTheListChanges) {
    TestCanvas c;
    DisplayGraphicList& list = c.inq_display_list();
    const auto trails = [](DisplayGraphic* r) { return r->inq_id() >= 100; };
    enum Op { kInsert, kAppend, kPushFront, kUnlinkFirst, kUnlinkLast };
    struct Step {
        Op op;
        int id;
        std::vector<int> after;
    };
    // The steps build on each other, and each one lists the whole order expected after it, so
    // removing or moving a step breaks those that follow. The unlink steps ignore their id.
    // Pushing 103 to the front does not extend the run, although its id trails: 1 to 7 stand
    // between it and the end.
    const Step steps[] = {
        {kInsert, 1, {1}},                          // empty list
        {kInsert, 100, {1, 100}},                   // a trailing one starts the run
        {kInsert, 2, {1, 2, 100}},
        {kAppend, 101, {1, 2, 100, 101}},
        {kInsert, 3, {1, 2, 3, 100, 101}},
        {kInsert, 102, {1, 2, 3, 102, 100, 101}},   // joins the run as its start
        {kInsert, 4, {1, 2, 3, 4, 102, 100, 101}},
        {kAppend, 5, {1, 2, 3, 4, 102, 100, 101, 5}},  // the run is now empty
        {kInsert, 6, {1, 2, 3, 4, 102, 100, 101, 5, 6}},
        {kUnlinkLast, 0, {1, 2, 3, 4, 102, 100, 101, 5}},
        {kUnlinkLast, 0, {1, 2, 3, 4, 102, 100, 101}},
        {kInsert, 7, {1, 2, 3, 4, 7, 102, 100, 101}},  // the run is back
        {kPushFront, 103, {103, 1, 2, 3, 4, 7, 102, 100, 101}},
        {kUnlinkFirst, 0, {1, 2, 3, 4, 7, 102, 100, 101}},
        {kUnlinkFirst, 0, {2, 3, 4, 7, 102, 100, 101}},
    };
    for (const Step& s : steps) {
        switch (s.op) {
        case kInsert: list.insert_before_trailing(new Named(s.id), trails); break;
        case kAppend: c.add_graphic(new Named(s.id)); break;
        case kPushFront: list.push_front(new Named(s.id)); break;
        case kUnlinkFirst: c.remove_graphic(list.first()); break;
        case kUnlinkLast: c.remove_graphic(list.last()); break;
        }
        // Checked after every step, because a stale start of the run may only show at a later
        // insert.
        EXPECT_EQ(ids(list), s.after) << "after step to " << s.id;
    }
    // Everything trails: a new graphic goes to the front.
    c.clear_graphics();
    // A trailing graphic also goes in before the run, so 101 lands ahead of 100, and 8 then ahead
    // of both.
    for (int id : {100, 101}) list.insert_before_trailing(new Named(id), trails);
    list.insert_before_trailing(new Named(8), trails);
    EXPECT_EQ(ids(list), (std::vector<int>{8, 101, 100}));
    EXPECT_EQ(list.first()->inq_canvas(), &c);
    c.clear_graphics();
}

TEST_F(Display, GraphicDefaultsAndDamage) {
    Named g(0);
    EXPECT_EQ(g.inq_painter(), nullptr);
    g.damage();  // without a canvas: nothing
    EXPECT_FALSE(g.is_selected());
    EXPECT_EQ(g.hit_distance(Vector2(0, 0), 0, false), -1);
    // The default reference point reports an error but still returns (0, 0). The check sits inside
    // the lambda so that the message is captured while the call runs.
    const std::string err = stderr_of([&] { EXPECT_EQ(g.inq_reference_point(), Vector2(0, 0)); });
    EXPECT_TRUE(reported(err, "\\ui\\gtools\\display\\src\\DisplayGraphic(", "): Program error.\n")) << err;
    TestCanvas c;
    // Allocated with new because graphics are deleted on removal by default, as the last check
    // shows. The one above lives on the stack and so is not added to a canvas.
    auto* h = new Named(1);
    c.add_graphic(h);
    h->bounds() = QORRectangle(Vector2(1, 2), Vector2(3, 4));
    h->damage();
    // find returns a position, so 0 already means queued and a negative value means absent.
    EXPECT_GE(CanvasRedrawQueue::instance().find(&c), 0);
    EXPECT_TRUE(h->delete_on_remove());
}

TEST_F(Display, ImageGraphicFitsOnBlack) {
    // The image lines give x, y, width, height and mode. For 100 x 50 in a 400 x 400 view the
    // smaller ratio, 400 / 100 = 4, wins: the image becomes 400 x 200 and is centred at y = (400 -
    // 200) / 2 = 100. The recorded size is that of the pixmap the painter receives, which is
    // already scaled.
    struct Case {
        int w, h;
        bool stretch;
        Calls calls;
    } cases[] = {
        {100, 50, false, {"colour 0 0 0", "fill 0 0 400 400", "image 0 100 400 200 0"}},
        {50, 100, false, {"colour 0 0 0", "fill 0 0 400 400", "image 100 0 200 400 0"}},
        {400, 400, false, {"colour 0 0 0", "fill 0 0 400 400", "image 0 0 400 400 0"}},
        {100, 50, true, {"colour 0 0 0", "fill 0 0 400 400", "image 0 0 400 400 0"}},
        {0, 0, false, {"colour 0 0 0", "fill 0 0 400 400"}},
    };
    for (const Case& k : cases) {
        TestCanvas c(400, 400);
        auto* g = new ImageDisplayGraphic;
        // The 0 x 0 case sets no image at all, and only the black area is expected.
        if (k.w) g->set_image(new QORPixmap(k.w, k.h, QORPixmap::RGBA8));
        g->set_stretch(k.stretch);
        c.add_graphic(g);
        EXPECT_EQ(g->bounds(), QORRectangle(Vector2(0, 0), Vector2(400, 400)));
        // Drops what was recorded so far, so that the comparison covers this one draw.
        c.painter().calls.clear();
        g->draw(c.inq_world_rect());
        EXPECT_EQ(c.painter().calls, k.calls) << k.w << " x " << k.h;
    }
    // A minimum size grows the bounds past the device rectangle.
    TestCanvas c(100, 100);
    auto* blank = new BlankGraphic;
    // Each axis takes the larger value: width 300 over the device's 100, but height 100 over the
    // minimum of 50.
    blank->set_minimum_size(300, 50);
    c.add_graphic(blank);
    EXPECT_EQ(blank->bounds(), QORRectangle(Vector2(0, 0), Vector2(300, 100)));
}

TEST_F(Display, GridSpacingKeepsLinesFivePixelsApart) {
    struct Case {
        double scale, spacing;
    } cases[] = {
        {1, 60}, {0.1, 60}, {0.05, 120}, {0.01, 960}, {4, 60},
    };
    // The spacing doubles until lines are at least 5 pixels apart. At scale 0.05, 60 units are 3
    // pixels, so 120 is used, giving 6. At 0.01, 480 units are still only 4.8 pixels, so it takes
    // 960. Zooming in to 4 does not make the spacing finer than 60.
    for (const Case& k : cases) {
        TestCanvas c;
        c.set_view(0, 0, k.scale, false);
        c.inq_grid()->update_spacing();
        EXPECT_EQ(c.inq_grid()->inq_effective_spacing(), Vector2(k.spacing, k.spacing)) << k.scale;
    }
}

TEST_F(Display, GridDrawsLinesInsideTheRectangle) {
    TestCanvas c(200, 200);
    c.set_view(-100, -100, 1, false);
    DisplayGrid* grid = c.inq_grid();
    grid->set_visible(true);
    c.painter().calls.clear();
    c.draw_rect(QORRectangle(Vector2(-100, -100), Vector2(100, 100)));
    // With the origin at -100 and scale 1, world lines at -60, 0 and 60 map to 40, 100 and 160.
    // The next ones, at -120 and 120, lie outside the view.
    const Calls lines = c.painter().calls_of("move");
    // Columns -1, 0, 1 and rows -1, 0, 1, each a stroke of its own.
    EXPECT_EQ(lines, (Calls{"move 40 0", "move 100 0", "move 160 0", "move 0 40", "move 0 100", "move 0 160"}));
    EXPECT_EQ(c.painter().calls_of("stroke").size(), 6u);
    // Line 0 is major, the others minor.
    const Calls colours = c.painter().calls_of("colour");
    // One colour for the background and one for each of the six lines. Entry 1 therefore belongs
    // to column -1 and entry 2 to column 0.
    ASSERT_EQ(colours.size(), 7u);  // the background first
    // The expected text comes from the recorder's own formatter, so the float literals are rounded
    // the same way as the recorded values.
    EXPECT_EQ(colours[2], RecordingPainter::line("colour", {0.6667f, 0.6667f, 0.8333f}));
    EXPECT_EQ(colours[1], RecordingPainter::line("colour", {0.8333f, 0.8333f, 0.9167f}));
    // Every interval-th line is major.
    grid->set_major_interval(1);
    c.painter().calls.clear();
    // Calling the grid directly leaves the background out, so entry 0 is now column -1, which was
    // minor under the former interval.
    grid->draw(QORRectangle(Vector2(-100, -100), Vector2(100, 100)));
    EXPECT_EQ(c.painter().calls_of("colour")[0], colours[2]);
    // Invisible: nothing.
    grid->set_visible(false);
    c.painter().calls.clear();
    grid->draw(QORRectangle(Vector2(-100, -100), Vector2(100, 100)));
    EXPECT_TRUE(c.painter().calls.empty());
}

TEST_F(Display, GridSnapsToTheNearestIntersection) {
    TestCanvas c;
    DisplayGrid* grid = c.inq_grid();
    // Sets the effective spacing, which is 60 at the initial scale.
    grid->update_spacing();
    struct Case {
        Vector2 in, out;
    } cases[] = {
        {{89, -91}, {60, -120}},
        {{90, 30}, {120, 60}},  // halves go away from zero
        {{-90, -30}, {-120, -60}},
        {{0, 0}, {0, 0}},
    };
    // Each axis is rounded by itself: 89 / 60 is about 1.48 and gives 60, while -91 / 60 is about
    // -1.52 and gives -120. 90 / 60 is exactly 1.5 and goes up to 120.
    for (const Case& k : cases) EXPECT_EQ(grid->snap(k.in), k.out);
}

TEST_F(Display, IllegalGridSettingsAreRefused) {
    TestCanvas c;
    DisplayGrid* grid = c.inq_grid();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair has one bad component, and both axes get their turn. NaN needs its own case
    // because every ordered comparison with it is false, so a plain test for values of 0 or less
    // lets it through.
    for (const Vector2& bad : {Vector2(0, 60), Vector2(60, -1), Vector2(inf, 60), Vector2(60, nan)}) {
        const std::string err = stderr_of([&] { grid->set_spacing(bad); });
        EXPECT_TRUE(reported(err, "\\ui\\gtools\\display\\src\\DisplayGrid(", "): Illegal grid spacing value.\n")) << err;
        EXPECT_EQ(grid->inq_spacing(), Vector2(60, 60));
    }
    // A spacing of 0 stays 0 however often it is doubled, so an accepted zero would never reach
    // five pixels.
    grid->update_spacing();  // ends, with the kept spacing
    EXPECT_EQ(grid->inq_effective_spacing(), Vector2(60, 60));
    // A legal value is still taken after the refusals, and the two axes may differ.
    grid->set_spacing(Vector2(10, 20));
    EXPECT_EQ(grid->inq_spacing(), Vector2(10, 20));
    for (int bad : {0, -3}) {
        const std::string err = stderr_of([&] { grid->set_major_interval(bad); });
        EXPECT_TRUE(reported(err, "\\ui\\gtools\\display\\src\\DisplayGrid(", "): Illegal grid spacing value.\n")) << err;
        EXPECT_EQ(grid->inq_major_interval(), 4);
    }
}

TEST_F(Display, MarkersByType) {
    // Addresses are compared because the markers are shared objects: types 6 and 2 must give the
    // very same one, not just an equal one.
    EXPECT_EQ(&display_marker_for_type(6), &display_marker_for_type(2));
    EXPECT_EQ(&display_marker_for_type(7), &display_marker_for_type(3));
    const DisplayMarker* filled = &display_marker_for_type(1);
    // 26 is the first type past the letters, so it checks the upper edge. Types out of range on
    // either side fall back to the filled box.
    for (int t : {26, -1, 1000}) EXPECT_EQ(&display_marker_for_type(t), filled);
    EXPECT_NE(dynamic_cast<const BoxDisplayMarker*>(&display_marker_for_type(0)), nullptr);
    EXPECT_NE(dynamic_cast<const FilledBoxDisplayMarker*>(filled), nullptr);
    struct Case {
        int type;
        char letter;
    } cases[] = {{2, 'c'}, {3, 'd'}, {4, 'a'}, {5, 'b'}, {8, 'e'}, {10, 'g'}, {25, 'v'}};
    // The letters do not follow the types from the start: 2 and 3 give c and d, while 4 and 5 give
    // a and b. From 8 the tested ones run on from e, so 25 is 17 letters further, v.
    for (const Case& k : cases) {
        const auto* s = dynamic_cast<const SymbolDisplayMarker*>(&display_marker_for_type(k.type));
        // Stops the test here on a wrong marker class, before the null pointer is used.
        ASSERT_NE(s, nullptr) << k.type;
        EXPECT_EQ(s->letter(), k.letter) << k.type;
    }
    TestCanvas c;
    c.set_scale(2);
    // The size is in world units and stays 5 pixels on screen: 5 / 2 = 2.5.
    EXPECT_DOUBLE_EQ(filled->inq_size(c), 2.5);
    c.set_scale(1);
    // At scale 1 the box reaches 2.5 to each side of 10, from 7.5 to 12.5. The first six recorded
    // calls are the outline, the single fill is type 1, and the arc with its stroke is the symbol.
    // Nothing was drawn earlier, so the list needs no clearing.
    display_marker_for_type(0).draw(c, Vector2(10, 10));
    display_marker_for_type(1).draw(c, Vector2(10, 10));
    display_marker_for_type(4).draw(c, Vector2(10, 10));
    EXPECT_EQ(c.painter().calls, (Calls{"move 7.5 7.5", "line 12.5 7.5", "line 12.5 12.5", "line 7.5 12.5", "close",
                                        "stroke", "fill 7.5 7.5 5 5", "arc 10.05 9.95 1.5 0 360", "stroke"}));
}
}  // namespace
