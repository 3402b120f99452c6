// The glyph window: its redraw queue, the order of a redraw, the cached draw
// list against a fresh walk, glyphs placed twice, glyphs deleted while their
// window waits, the tree walker and the root's toolkit stack.
#include <gtest/gtest.h>

#include <QDir>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHostWidget.h"
#include "FakeGraphicTool.h"
#include "GlyphCanvas.h"
#include "GlyphCaptionGroup.h"
#include "GlyphFakes.h"
#include "GlyphFont.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphOffset.h"
#include "GlyphOverlayDrawer.h"
#include "GlyphToolkit.h"
#include "GlyphTreeWalker.h"
#include "GlyphWindowSupport.h"
#include "QORWindow.h"
#include "WindowController.h"
#include "WindowRegistry.h"

namespace {

// Drives glyph windows in memory: a test places glyphs in a window's content group, causes damage,
// then either flushes with update() or forces a drawing with redraw(), and compares draw counts, a
// shared log of names and pixels with what it expects. The window tests share a fixture that has
// already drawn two glyphs once, so counts start from one. Further tests follow cursors and tree
// walks through nested transforms, and check the toolkit stack, painting, fonts, captions and the
// canvas control. Glyphs are mostly locals or members, so they are taken out of their groups
// before either side is destroyed.
const QORColour kRed(1.0, 0.0, 0.0), kGreen(0.0, 1.0, 0.0), kBlue(0.0, 0.0, 1.0);
// These hold no alpha byte, so a value from QImage::pixel() has to be masked with 0xFFFFFF before
// it is compared.
constexpr QRgb kWhitePixel = 0xFFFFFF, kRedPixel = 0xFF0000, kGreenPixel = 0x00FF00, kBluePixel = 0x0000FF;

QORRectangle rect(double x0, double y0, double x1, double y1) { return QORRectangle(Vector2(x0, y0), Vector2(x1, y1)); }

// The cursor on the first occurrence of a glyph below the root.
std::unique_ptr<GlyphCanvas> cursor_on(GlyphCanvasRoot* root, Glyph* glyph) {
    // Returns a copy of the walker's cursor, so it stays usable after the walk ends. The result is
    // null when the glyph is not placed; callers here dereference it unchecked, so they must place
    // the glyph first.
    for (GlyphTreeWalker walk(root, GlyphTreeWalker::kAll); walk.has_current(); walk.next())
        if (walk.current()->inq_current() == glyph) return std::make_unique<GlyphCanvas>(*walk.current());
    return nullptr;
}

// The two glyphs lie apart, at x 10 to 40 and 60 to 90, so a pixel belongs to one of them or to
// the background.
struct WindowSetUp : ::testing::Test {
    GlyphWindowRig rig{200, 150};
    std::vector<std::string> log;
    RectGlyph a{rect(10, 10, 40, 40), kRed, &log, "A"};
    RectGlyph b{rect(60, 10, 90, 40), kGreen, &log, "B"};
    void SetUp() override {
        rig.content()->add_sub(0, &a);
        rig.content()->add_sub(0, &b);
        rig.redraw();
        // Only the names are cleared. The draw counters keep the drawing just made, which is why
        // the tests expect 1 before any further redraw and 2 after one.
        log.clear();
    }
    // Members are destroyed in reverse order, the glyphs before the rig, so the glyphs must leave
    // the content group while both still exist.
    void TearDown() override {
        unplace(rig.content(), &a);
        unplace(rig.content(), &b);
    }
};

using GlyphRedrawQueueing = WindowSetUp;

// Two separate damages must merge into one drawing: each counter goes from 1 to 2, not to 3.
TEST_F(GlyphRedrawQueueing, DamagesBeforeAnUpdateGiveOneRedrawAfterTheCanvasQueue) {
    a.recolour(kBlue);
    b.recolour(kBlue);
    EXPECT_EQ(a.draws, 1) << "damage only queues";
    // The damage waits in the canvas queue, which the glyph queue flushes first.
    EXPECT_FALSE(GlyphRedrawQueue::instance().contains(&rig.canvas));
    rig.update();
    EXPECT_EQ(a.draws, 2);
    EXPECT_EQ(b.draws, 2);
    EXPECT_EQ(rig.at(20, 20), kBluePixel);
    rig.update();
    EXPECT_EQ(a.draws, 2) << "nothing pending, nothing drawn";
    EXPECT_TRUE(WindowRegistry::instance().contains(WindowRegistry::kLate, &GlyphRedrawQueue::instance()));
}

TEST_F(GlyphRedrawQueueing, CanvasDamagedWhileAnotherDrawsWaitsForTheNextFlush) {
    GlyphWindowRig other(50, 50);
    RectGlyph c(rect(0, 0, 10, 10), kRed);
    other.content()->add_sub(0, &c);
    other.redraw();
    // Queues the second canvas from inside the first one's redraw, the moment at which a queue
    // that is being worked through could take up new entries.
    a.while_drawing = [&] { other.canvas.draw_rect(other.canvas.inq_world_rect()); };
    rig.redraw();
    // Still the one drawing from other.redraw(): the canvas is queued but not drawn in the running
    // redraw.
    EXPECT_EQ(c.draws, 1);
    EXPECT_TRUE(GlyphRedrawQueue::instance().contains(&other.canvas));
    // Without this the update would draw A, queue the other canvas again and leave an entry
    // behind. The callback also refers to a local that is gone by TearDown.
    a.while_drawing = nullptr;
    rig.update();
    EXPECT_EQ(c.draws, 2);
    unplace(other.content(), &c);
}

TEST_F(GlyphRedrawQueueing, CanvasDeletedWhileQueuedIsNeverDrawn) {
    // Declared outside the loop so that it outlives each second window: its counter can still be
    // read after the window that showed it has been deleted.
    RectGlyph c(rect(0, 0, 10, 10), kRed);
    struct Case {
        const char* name;
        bool during_flush;
    };
    for (const Case& k : {Case{"before the flush", false}, Case{"by drawing code of the flush", true}}) {
        SCOPED_TRACE(k.name);
        auto other = std::make_unique<GlyphWindowRig>(50, 50);
        other->content()->add_sub(0, &c);
        const int drawn = c.draws;
        // Queued after this window, in the same list.
        rig.canvas.draw_rect(rig.canvas.inq_world_rect());
        other->canvas.draw_rect(other->canvas.inq_world_rect());
        // In the second pass this window is drawn first, and drawing A deletes the other window
        // while that one still waits in the same flush. In the first pass the window is already
        // gone when the flush starts.
        if (k.during_flush) {
            a.while_drawing = [&] { other.reset(); };
        } else {
            other.reset();
        }
        rig.update();
        a.while_drawing = nullptr;
        EXPECT_EQ(c.draws, drawn);
        // The deleted canvas must have left the queue, not merely been skipped, or a dangling
        // entry would wait for the next flush.
        EXPECT_EQ(GlyphRedrawQueue::instance().count(), 0);
    }
}

// A tool that draws feedback after the glyphs unless it suppresses it.
struct FeedbackTool : FakeGraphicTool, GlyphOverlayDrawer {
    FeedbackTool(std::vector<std::string>* log, bool suppress) : FakeGraphicTool(1, nullptr), log(log), suppress(suppress) {}
    std::vector<std::string>* log;
    bool suppress;
    // A copy of the painter's matrix at the time of the overlay call, kept because the test looks
    // at it after the redraw has finished.
    Matrix44 matrix_seen;
    void draw_glyph_overlay(GlyphPainter* p) override {
        log->push_back("tool");
        matrix_seen = p->inq_matrix();
    }
    bool suppresses_glyph_overlay() override { return suppress; }
};

// Makes no tools of its own, so the tool in force is exactly the one the test passes to
// set_tool().
struct ToollessController : WindowController {
    ControllerTool* create_tool(int) override { return nullptr; }
};

TEST_F(GlyphRedrawQueueing, PrintingDrawsTheGlyphsAtOnceOnThePage) {
    // Selecting B gives the page a highlight to show. The selection damages the window, so it is
    // flushed and the log cleared before printing; otherwise that redraw would be mixed up with
    // the page's.
    cursor_on(rig.root(), &b)->select(0);
    rig.update();
    log.clear();
    QImage page(200, 150, QImage::Format_RGB32);
    // Starts black so that a white pixel found later can only have come from the printing itself.
    page.fill(Qt::black);
    QPainter printer(&page);
    // Device y runs upwards, as the canvas printer sets it.
    printer.setTransform(QTransform(1, 0, 0, -1, 0, 150));
    rig.canvas.begin_printing(&printer);
    // The same call only queues a redraw outside printing; between begin_printing() and
    // end_printing() it draws before it returns, so no update follows here.
    rig.canvas.draw_rect(rig.canvas.inq_world_rect());
    rig.canvas.end_printing();
    printer.end();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "overlay B"}));
    EXPECT_FALSE(GlyphRedrawQueue::instance().contains(&rig.canvas)) << "nothing is queued";
    // Image rows count downwards while canvas y runs up: canvas y 20 is row 149 - 20 = 129 of the
    // 150 rows.
    EXPECT_EQ(page.pixel(20, 149 - 20) & 0xFFFFFF, kRedPixel);
    EXPECT_EQ(page.pixel(150, 149 - 100) & 0xFFFFFF, kWhitePixel) << "the page is filled white first";
}

using GlyphRedrawOrder = WindowSetUp;

TEST_F(GlyphRedrawOrder, FillThenGlyphsThenHighlightsThenTheToolUnlessSuppressed) {
    // At zoom 2 B covers x 120 to 180 and y 20 to 80, so the pixel probed at (150, 120) lies above
    // it and shows the background fill.
    rig.root()->set_view(0, 0, 2.0, false);
    cursor_on(rig.root(), &b)->select(0);
    rig.update();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "overlay B"})) << "no tool, no feedback";
    EXPECT_EQ(rig.at(150, 120), kWhitePixel);

    ToollessController controller;
    rig.canvas.set_event_handler(&controller);
    struct Case {
        bool suppress;
        std::vector<std::string> drawn;
    };
    for (const Case& k : {Case{false, {"A", "B", "overlay B", "tool"}}, Case{true, {"A", "B", "overlay B"}}}) {
        auto* tool = new FeedbackTool(&log, k.suppress);
        controller.set_tool(tool);
        // Cleared after the tool is installed, so only the names from the next redraw are
        // compared.
        log.clear();
        rig.redraw();
        EXPECT_EQ(log, k.drawn) << "suppress " << k.suppress;
        if (!k.suppress) {
            // The view is still zoomed by 2, which would turn (5, 5) into (10, 10). Getting 5 5
            // back shows that the overlay is drawn without the view's transform.
            EXPECT_EQ(point_text(project_point(tool->matrix_seen, Vector2(5, 5))), "5 5") << "canvas units";
        }
    }
    controller.set_tool(nullptr);
    // The controller is a local and dies before the fixture's canvas, so the canvas must let go of
    // it here.
    rig.canvas.set_event_handler(nullptr);
}

using GlyphDrawList = WindowSetUp;

// A walk asks a glyph for its visibility and a replay does not, so the counter of those questions
// tells which of the two a redraw used, even though both draw the glyph.
TEST_F(GlyphDrawList, ASecondRedrawReplaysWithoutWalkingAndChangesMakeItWalk) {
    ASSERT_TRUE(rig.canvas.inq_draw_list_valid());
    // Root, content group, A, B.
    EXPECT_EQ(rig.canvas.inq_draw_list()->size(), 4u);
    const int asked = a.visibility_asks;
    rig.redraw();
    EXPECT_EQ(a.draws, 2);
    EXPECT_EQ(a.visibility_asks, asked) << "replayed: the cursors were not moved";
    RectGlyph c(rect(0, 0, 5, 5), kBlue);
    rig.content()->add_sub(1, &c);
    // Adding a member invalidates the list at once, before any redraw; the update then walks once,
    // asks A once and builds a list with one entry more.
    EXPECT_FALSE(rig.canvas.inq_draw_list_valid());
    rig.update();
    EXPECT_EQ(a.visibility_asks, asked + 1);
    EXPECT_EQ(c.draws, 1);
    EXPECT_EQ(rig.canvas.inq_draw_list()->size(), 5u);
    unplace(rig.content(), &c);
}

TEST_F(GlyphDrawList, CachedDrawingEqualsAFreshWalkAfterChangesMovesAndZooms) {
    MatrixGroup outer(offset_matrix(20, 60));
    // The half scale makes the blue square 20 units wide on the canvas, from (20, 60) to (40, 80),
    // until the steps below move it.
    MatrixGroup inner(scale_matrix(0.5, 0.5));
    RectGlyph d(rect(0, 0, 40, 40), kBlue);
    rig.content()->add_sub(0, &outer);
    outer.add_sub(0, &inner);
    inner.add_sub(0, &d);
    rig.update();
    struct Step {
        const char* name;
        std::function<void()> apply;
        // Whether the redraw after the step may reuse the list. Only changes that leave structure,
        // placing, view and selection alone may.
        bool replays;
    };
    // The steps build on each other and must keep their order: "previous view" needs the zoom and
    // pan before it, and "remove" takes out what "add" placed.
    const Step steps[] = {
        {"nothing", [] {}, true},
        {"recolour", [&] { d.recolour(kRed); }, true},
        {"move a leaf", [&] { d.move_by(10, 5); }, false},
        {"move a group", [&] { inner.set_transform(multiply(offset_matrix(30, 0), scale_matrix(0.5, 0.5))); }, false},
        {"zoom", [&] { rig.root()->set_view(5, 5, 1.5, true); }, false},
        {"pan", [&] { rig.root()->pan(-10, 3); }, false},
        {"previous view", [&] { rig.root()->previous_view(); }, false},
        {"select", [&] { cursor_on(rig.root(), &d)->select(0); }, false},
        {"add", [&] { outer.add_sub(1, &b); }, false},
        {"remove", [&] { unplace(&outer, &b); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.apply();
        // Read after apply(), so that questions asked by the step itself, for instance while it
        // looks for a cursor, are not counted as part of the redraw.
        const int asked = a.visibility_asks;
        rig.redraw();
        EXPECT_EQ(a.visibility_asks == asked, s.replays);
        const QImage cached = rig.picture();
        // Throwing the list away forces a full walk. The picture taken before it must match pixel
        // for pixel, which catches a list that was wrongly kept.
        rig.canvas.invalidate_draw_list();
        rig.redraw();
        EXPECT_TRUE(cached == rig.picture());
    }
    unplace(&inner, &d);
    unplace(&outer, &inner);
    unplace(rig.content(), &outer);
}

TEST_F(GlyphDrawList, GlyphDeletedAfterTheListWasBuiltIsNeverDrawn) {
    // On the heap because delete_sub() destroys it.
    auto* gone = new RectGlyph(rect(120, 10, 140, 30), kBlue, &log, "gone");
    rig.content()->add_sub(0, gone);
    // Puts the glyph into the draw list, so that the list would hold a dangling entry if the
    // deletion did not invalidate it.
    rig.redraw();
    rig.content()->delete_sub(gone);
    log.clear();
    rig.redraw();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rig.at(130, 20), kWhitePixel);
}

TEST_F(GlyphDrawList, GlyphDeletedByDrawingCodeDuringAReplayIsNeverDrawn) {
    auto* gone = new RectGlyph(rect(120, 10, 140, 30), kBlue, &log, "gone");
    rig.content()->add_sub(0, gone);
    rig.redraw();
    a.while_drawing = [&] {
        a.while_drawing = nullptr;
        rig.content()->delete_sub(gone);
    };
    log.clear();
    rig.redraw();
    // The replay stops once the deletion has made the list stale, so even B, which is still there,
    // is missing from this drawing. The update then draws from the start, which adds the second A
    // and the B.
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
    rig.update();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "B"})) << "drawn again at the next flush";
    EXPECT_EQ(rig.at(130, 20), kWhitePixel);
}

// Records the repaints the root asks of its window.
struct RepaintLog : GlyphGraphicCanvas {
    std::vector<std::string> rects;
    // Keeps each rectangle as text, in the order asked for, so the tests check number and order as
    // well as position.
    void repaint(const QORRectangle& r) override { rects.push_back(rect_text(r)); }
};

TEST(GlyphPlacedTwice, PicksAndRepaintsAtBothPlaces) {
    test_app();
    RepaintLog window;
    window.set_canvas_size(Vector2(300, 300));
    MatrixGroup left(offset_matrix(100, 0));
    // The scale applies first, then the offset: corner (10, 10) becomes (20, 20) and then (20,
    // 70), so this copy covers (0, 50) to (20, 70).
    MatrixGroup right(multiply(offset_matrix(0, 50), scale_matrix(2, 2)));
    RectGlyph g(rect(0, 0, 10, 10), kRed);
    GlyphGroup* content = window.inq_root()->inq_content();
    content->add_sub(0, &left);
    content->add_sub(0, &right);
    left.add_sub(0, &g);
    right.add_sub(0, &g);

    struct Case {
        Vector2 at;
        const GlyphGroup* hit;
    };
    // (19, 69) is hit only because the right copy is doubled. (5, 5) lies in the glyph's own
    // rectangle before any transform, where nothing is drawn, and (25, 75) is just past the right
    // copy.
    const Case cases[] = {{{105, 5}, &left}, {{10, 60}, &right}, {{19, 69}, &right}, {{5, 5}, nullptr}, {{25, 75}, nullptr}};
    for (const Case& k : cases) {
        // Both places show the same glyph object, so the parent of the path's last instance is
        // what tells them apart. A negative pick distance means a miss.
        const GlyphGroup* hit = nullptr;
        for (GlyphTreeWalker walk(window.inq_root(), GlyphTreeWalker::kAll); walk.has_current(); walk.next())
            if (walk.current()->inq_current() == &g && walk.current()->pick_distance(k.at, 0, 0) >= 0.0)
                hit = walk.current()->inq_path().back()->inq_parent();
        EXPECT_EQ(hit, k.hit) << point_text(k.at);
    }
    // Placing the glyphs may already have asked for repaints; only those caused by the recolouring
    // count.
    window.rects.clear();
    g.recolour(kBlue);
    EXPECT_EQ(window.rects, (std::vector<std::string>{"100 0 110 10", "0 50 20 70"}));
    unplace(&left, &g);
    unplace(&right, &g);
    unplace(content, &left);
    unplace(content, &right);
}

// A group whose transform moves its own drawing as well as its members'.
struct OwnTransformGroup : MatrixGroup {
    using MatrixGroup::MatrixGroup;
    bool transform_is_own() override { return true; }
};

// Compares three routes to the same rectangle: the cursor's bounds, the repaint sent up from the
// glyph, and the bounds gathered by the content group. The square moves to x 100 to 110 and is
// then doubled to "200 0 220 20", whichever kind the inner group is.
TEST(GlyphPlacedTwice, RepaintsAndBoundsAreWhereTheCursorDrawsForEitherKindOfTransform) {
    test_app();
    struct Case {
        const char* kind;
        bool own;
    };
    for (const Case& k : {Case{"members only", false}, Case{"its own", true}}) {
        SCOPED_TRACE(k.kind);
        RepaintLog window;
        window.set_canvas_size(Vector2(300, 300));
        std::unique_ptr<MatrixGroup> group(k.own ? new OwnTransformGroup(offset_matrix(100, 0))
                                                 : new MatrixGroup(offset_matrix(100, 0)));
        MatrixGroup outer(scale_matrix(2, 2));
        RectGlyph g(rect(0, 0, 10, 10), kRed);
        window.inq_root()->inq_content()->add_sub(0, &outer);
        outer.add_sub(0, group.get());
        group->add_sub(0, &g);
        const std::string drawn = rect_text(cursor_on(window.inq_root(), &g)->inq_bounds().rect());
        EXPECT_EQ(drawn, "200 0 220 20");
        window.rects.clear();
        g.damage_bounds();
        EXPECT_EQ(window.rects, std::vector<std::string>{drawn});
        EXPECT_EQ(rect_text(window.inq_root()->inq_content()->inq_bounds().rect()), drawn);
        unplace(group.get(), &g);
        unplace(&outer, group.get());
        unplace(window.inq_root()->inq_content(), &outer);
    }
}

TEST(GlyphTreeWalking, VisitsGroupsBeforeMembersAndCarriesOnlyThePathsTransforms) {
    GlyphGroup root;
    struct Case {
        int mode;
        std::vector<std::string> visits;
    };
    // Writes each visit as the glyph's name and the place to which the cursor's matrix takes (1,
    // 1). names.at() throws for a glyph missing from the map, so an unexpected visit cannot pass
    // unnoticed.
    const auto walk_names = [](Glyph* top, int mode, const std::map<Glyph*, std::string>& names) {
        std::vector<std::string> out;
        for (GlyphTreeWalker walk(top, mode); walk.has_current(); walk.next())
            out.push_back(names.at(walk.current()->inq_current()) + " " +
                          point_text(project_point(walk.current()->inq_matrix(), Vector2(1, 1))));
        return out;
    };
    std::map<Glyph*, std::string> names{{&root, "root"}};
    EXPECT_EQ(walk_names(&root, GlyphTreeWalker::kAll, names), (std::vector<std::string>{"root 1 1"}));
    EXPECT_EQ(walk_names(&root, GlyphTreeWalker::kLeaves, names), (std::vector<std::string>{"root 1 1"}))
        << "a root without members is a leaf";

    MatrixGroup moved(offset_matrix(10, 0));
    GlyphGroup empty;
    RectGlyph x(rect(0, 0, 1, 1), kRed), y(rect(0, 0, 1, 1), kRed);
    root.add_sub(0, &moved);
    moved.add_sub(0, &x);
    moved.add_sub(0, &empty);
    root.add_sub(0, &y);
    names.insert({{&moved, "moved"}, {&empty, "empty"}, {&x, "x"}, {&y, "y"}});
    // "moved" itself stays at 1 1 while its members are at 11 1: a group's transform applies to
    // its members. "y" is back at 1 1, so the transform is dropped when the walk leaves the group.
    // A group without members counts as a leaf.
    const Case cases[] = {
        {GlyphTreeWalker::kAll, {"root 1 1", "moved 1 1", "x 11 1", "empty 11 1", "y 1 1"}},
        {GlyphTreeWalker::kLeaves, {"x 11 1", "empty 11 1", "y 1 1"}},
    };
    for (const Case& k : cases) EXPECT_EQ(walk_names(&root, k.mode, names), k.visits) << "mode " << k.mode;

    // From a cursor: its path's transform stands in front.
    GlyphCanvas at_moved;
    at_moved.set_root(&root);
    at_moved.push_instance(moved.find_instance_in(&root));
    GlyphTreeWalker from(at_moved, GlyphTreeWalker::kLeaves);
    ASSERT_TRUE(from.has_current());
    EXPECT_EQ(from.current()->inq_current(), &x);
    // The walker refers to the caller's cursor rather than to a copy, so that cursor has to
    // outlive the use of inq_source().
    EXPECT_EQ(from.inq_source(), &at_moved);
    unplace(&moved, &x);
    unplace(&moved, &empty);
    unplace(&root, &moved);
    unplace(&root, &y);
}

// A toolkit that logs what its host asks of it.
struct LoggingToolkit : GlyphToolkit {
    // The log may be null as long as the toolkit is not installed or left, since the three logging
    // methods use it unchecked.
    LoggingToolkit(GlyphCanvasRoot* host, std::vector<std::string>* log, std::string name)
        : GlyphToolkit(host), log(log), name(std::move(name)) {}
    std::vector<std::string>* log;
    std::string name;
    ControllerTool* create_tool(int) override { return nullptr; }
    // Passes the call on after logging, because the test also expects window() to name the
    // attached window.
    void attach_window(QORWindow* w) override {
        log->push_back(name + " attached");
        GlyphToolkit::attach_window(w);
    }
    void select_default_tool() override { log->push_back(name + " default tool"); }
    void leaving() override { log->push_back(name + " leaving"); }
};

struct ToolkitWindow : GlyphRootWindow {
    // Null stands for a root without a window to install toolkits in; the other overrides are the
    // least the root needs.
    QORWindow* window = nullptr;
    void repaint(const QORRectangle&) override {}
    QORRectangle inq_visible_rect() override { return rect(0, 0, 100, 100); }
    void update_requested() override {}
    void glyphs_changed(int) override {}
    QORWindow* inq_toolkit_window() const override { return window; }
};

TEST(GlyphToolkitStack, PushInstallsPopKeepsTheLastAndInstallsTheOneBelow) {
    test_app();
    QORWindow shown;
    ToolkitWindow window;
    window.window = &shown;
    GlyphCanvasRoot root(&window);
    std::vector<std::string> log;
    LoggingToolkit base(&root, &log, "base"), edit(&root, &log, "edit");
    EXPECT_EQ(root.inq_toolkit(), nullptr);
    EXPECT_FALSE(root.pop_toolkit(false));
    root.push_toolkit(&base);
    EXPECT_EQ(root.inq_toolkit(), &base);
    EXPECT_EQ(shown.controller(), &base);
    EXPECT_EQ(base.window(), &shown);
    EXPECT_FALSE(root.can_pop_toolkit());
    EXPECT_FALSE(root.pop_toolkit(false)) << "the last toolkit stays";
    root.push_toolkit(&edit, true);
    EXPECT_TRUE(root.can_pop_toolkit());
    EXPECT_EQ(shown.controller(), &edit);
    // Pops down to the lowest toolkit, not to an empty stack. The base toolkit is then attached
    // again and asked for its default tool again, which explains its second pair of entries in the
    // log.
    root.pop_all_toolkits(false);
    EXPECT_EQ(root.inq_toolkit(), &base);
    EXPECT_EQ(shown.controller(), &base);
    EXPECT_EQ(log, (std::vector<std::string>{"base attached", "base default tool", "edit attached",
                                             "edit default tool", "edit leaving", "base attached",
                                             "base default tool"}));
    // The window was declared before the toolkits and so outlives them; it must not keep a pointer
    // to one of them.
    shown.set_controller(nullptr);

    // Without a window the toolkit is stacked but not installed.
    ToolkitWindow bare;
    GlyphCanvasRoot alone(&bare);
    LoggingToolkit quiet(&alone, &log, "quiet");
    log.clear();
    alone.push_toolkit(&quiet);
    EXPECT_EQ(alone.inq_toolkit(), &quiet);
    EXPECT_TRUE(log.empty());
}

TEST(GlyphToolkitStack, ToolkitCursorStandsOnTheContentWithTheCamera) {
    ToolkitWindow window;
    GlyphCanvasRoot root(&window);
    LoggingToolkit toolkit(&root, nullptr, "t");
    // With origin (10, 0) and zoom 2, the point (11, 1) maps to ((11 - 10) x 2, 1 x 2) = (2, 2),
    // the value expected below. The toolkit is never pushed, and still gets a cursor.
    root.set_view(10, 0, 2.0, false);
    GlyphCanvas* cursor = toolkit.inq_glyph_canvas();
    EXPECT_EQ(cursor->inq_current(), root.inq_content());
    EXPECT_EQ(point_text(project_point(cursor->inq_matrix(), Vector2(11, 1))), "2 2");
}

TEST(GlyphPainting, LocalShapesAreMappedAndClipsCoverWholePixels) {
    GlyphWindowRig rig(100, 100);
    struct Shapes : Glyph {
        // The clip as seen while drawing. The window from 0 to 100 is taken back through the
        // group's transform: (0 - 10) / 2 = -5 and (100 - 10) / 2 = 45.
        QORRectangle clip_seen;
        void draw(GlyphPainter* p) override {
            clip_seen = p->inq_clip_rect();
            p->set_colour(kRed);
            p->fill_rect(rect(0, 0, 10, 10));
            p->set_colour(kBlue);
            // Only the anchor (20, 0) is transformed, to (50, 10); the box keeps its size and
            // covers (48, 8) to (52, 12). Had it been doubled too, the white probe at (53, 13)
            // would be blue.
            p->fill_offset_box(Vector2(20, 0), rect(-2, -2, 2, 2));
        }
        void compute_bounds() override { set_bounds(BoundRect(rect(0, 0, 30, 10))); }
    } shapes;
    MatrixGroup doubled(multiply(offset_matrix(10, 10), scale_matrix(2, 2)));
    rig.content()->add_sub(0, &doubled);
    doubled.add_sub(0, &shapes);
    rig.redraw();
    // Red from (10, 10) to (30, 30); the blue box is 4 canvas units around (50, 10).
    EXPECT_EQ(rig.at(11, 11), kRedPixel);
    EXPECT_EQ(rig.at(29, 29), kRedPixel);
    EXPECT_EQ(rig.at(31, 31), kWhitePixel);
    EXPECT_EQ(rig.at(49, 9), kBluePixel);
    EXPECT_EQ(rig.at(53, 13), kWhitePixel);
    EXPECT_EQ(rect_text(shapes.clip_seen), "-5 -5 45 45") << "the window in the glyph's units";

    GlyphPainter painter(&rig.canvas);
    // The clip grows outwards to whole pixels: lower edges round down, 10.5 to 10 and 20.25 to 20,
    // and upper edges round up, 30.5 to 31, while 40 stays.
    painter.set_clip(rect(10.5, 20.25, 30.5, 40));
    EXPECT_EQ(rect_text(painter.inq_painter_clip().rect()), "10 20 31 40");
    painter.clear_clip();
    EXPECT_TRUE(painter.inq_painter_clip().is_empty());
    unplace(&doubled, &shapes);
    unplace(rig.content(), &doubled);
}

TEST(GlyphFonts, WindowFontMeasuresWithItsFont) {
    test_app();
    GlyphWindowFont font(0, 12.0);
    const QORFont made = font.make_font();
    EXPECT_TRUE(made.equals(QORFont(0, 12.0)));
    // Compared only with each other, since exact widths depend on the fonts of the machine.
    EXPECT_GT(font.inq_width("Depth"), font.inq_width("D"));
    EXPECT_EQ(font.inq_width(""), 0.0);
    EXPECT_EQ(font.measure("Depth").x, font.inq_width(QORString("Depth")));
    EXPECT_EQ(font.measure("Depth").y, 12.0);
    EXPECT_EQ(font.inq_descent(), 0.0);
    EXPECT_EQ(font.inq_size(), 12.0);
}

TEST(GlyphCaptions, TheCaptionIsWrittenInTheCellCorner) {
    GlyphWindowRig rig(200, 100);
    GlyphCaptionGroup cell(rig.root(), 2, 1, 1, 0);
    rig.content()->add_sub(0, &cell);
    cell.set_caption("Side");
    rig.redraw();
    // Counts pixels that are not white in each half instead of probing exact ones, because the
    // letter shapes depend on the font. The cell is the right one of two columns, so it starts at
    // x 100.
    int ink_right = 0, ink_left = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (rig.at(x, y) != kWhitePixel) (x >= 100 ? ink_right : ink_left) += 1;
    EXPECT_GT(ink_right, 20) << "the caption is in the second column's cell";
    EXPECT_EQ(ink_left, 0);
    unplace(rig.content(), &cell);
}

// A window of nested transformed groups drawn by the raster delegate, kept
// as a PNG for a person to look at and checked at the glyphs' centres.
TEST(GlyphWindowPicture, NestedGroupsDrawWhereTheirTransformsPutThem) {
    GlyphWindowRig rig(320, 240);
    Matrix44 turn;
    // A quarter turn takes (x, y) to (-y, x), so what lies to the right inside the middle group
    // appears above its origin on the canvas.
    turn.set_axis_rotation(3.141592653589793 / 2, Vector3(0, 0, 1));
    MatrixGroup outer(offset_matrix(160, 120));
    MatrixGroup middle(multiply(turn, scale_matrix(2, 2)));
    MatrixGroup inner(offset_matrix(20, 0));
    MatrixGroup aside(offset_matrix(60, 0));
    RectGlyph centre(rect(-8, -8, 8, 8), kRed);         // outer: at (160, 120)
    RectGlyph above(rect(10, -4, 18, 4), kGreen);       // middle: (14, 0) x 2, turned: (160, 148)
    RectGlyph further(rect(20, -4, 28, 4), kBlue);      // inner: (44, 0) x 2, turned: (160, 208)
    RectGlyph placed_twice(rect(-4, -4, 4, 4), kBlue);  // outer (60, 0) and inner (20, 0): (220, 120), (160, 160)
    rig.content()->add_sub(0, &outer);
    outer.add_sub(0, &centre);
    outer.add_sub(0, &middle);
    middle.add_sub(0, &above);
    middle.add_sub(0, &inner);
    inner.add_sub(0, &further);
    inner.add_sub(0, &placed_twice);
    outer.add_sub(0, &aside);
    aside.add_sub(0, &placed_twice);
    // Zoom 1 from the origin makes content units equal to pixels, so the positions worked out
    // above can be probed directly.
    rig.root()->set_view(0, 0, 1.0, false);
    rig.update();
    // The update has built the draw list, so this second drawing replays it and the saved picture
    // shows the replayed result.
    rig.redraw();

    const QString folder = QStringLiteral(KALDRA_TEST_OUTPUT);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/nested_groups.png";
    // Saved before the probes, so the picture is there to look at even when one of them fails.
    ASSERT_TRUE(rig.picture().save(path));
    std::cout << "picture: " << path.toStdString() << "\n";

    struct Probe {
        int x, y;
        QRgb colour;
    };
    // The green square covers y 140 to 156 and the blue one above it 152 to 168, so the probes at
    // 148 and 160 avoid the overlap. (190, 120) would be green if the turn were lost, and (167,
    // 127) and (170, 130) lie on either side of the red corner.
    const Probe probes[] = {
        {160, 120, kRedPixel},  {160, 148, kGreenPixel}, {160, 208, kBluePixel}, {220, 120, kBluePixel},
        {160, 160, kBluePixel}, {160, 134, kWhitePixel}, {190, 120, kWhitePixel}, {20, 20, kWhitePixel},
        {167, 127, kRedPixel},  {170, 130, kWhitePixel},
    };
    for (const Probe& p : probes) EXPECT_EQ(rig.at(p.x, p.y), p.colour) << p.x << ", " << p.y;

    // Taken apart from the innermost groups outwards; the glyph placed twice has to be removed
    // from both of its parents.
    unplace(&aside, &placed_twice);
    unplace(&outer, &aside);
    unplace(&inner, &placed_twice);
    unplace(&inner, &further);
    unplace(&middle, &inner);
    unplace(&middle, &above);
    unplace(&outer, &middle);
    unplace(&outer, &centre);
    unplace(rig.content(), &outer);
}

}  // namespace

// Once registered, a panel's glyph canvas control shows a glyph window of its own.
TEST(GlyphCanvasControl, RegisteredGlyphCanvasControlsMakeGlyphWindows) {
    // The maker is shared by the whole program, so the earlier one is kept and put back at the end
    // for the tests that follow.
    const GlyphCanvasMaker kept = glyph_canvas_maker();
    // Has to come before make_canvas(), which is where the host obtains its canvas; the cast below
    // then tells whether it was a glyph window.
    register_glyph_canvas_control();
    QORWindow owner;
    CanvasHostWidget host;
    host.make_canvas(false, false, &owner);
    auto* canvas = dynamic_cast<GlyphGraphicCanvas*>(host.canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->inq_toolkit_window(), &owner);
    EXPECT_EQ(canvas->inq_cwnd(), &host);
    glyph_canvas_maker() = kept;
}
