/*
 * Drives the glyph tools with made-up key and pointer events and checks the glyphs, the view, the
 * status text and the cursor that result. A rig holds the toolkit and a 400 x 300 window; at the
 * starting view pointer positions equal content coordinates, and after a zoom they are pixels. A
 * press starts a gesture, drags feed a preview on the selected glyphs, and the release applies or
 * drops it. Tests of the pin tools select glyphs before the tool, so that activation finds the
 * selection it places its pin by.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GlyphDragRecord.h"
#include "GlyphPinTools.h"
#include "GlyphSelectionTool.h"
#include "GlyphToolRig.h"
#include "GlyphViewTools.h"
#include "WindowCursors.h"

using namespace held_keys;

namespace {
// Gives null when the toolkit's current tool is not a glyph tool, so callers have to check before
// they use the result.
GlyphTool* current_tool(GlyphToolkit& t) { return dynamic_cast<GlyphTool*>(t.tool()); }
}  // namespace

TEST(GlyphToolkitTools, EachIdMakesItsToolAndAnUnknownIdKeepsTheCurrentOne) {
    GlyphToolRig rig;
    for (int id : {2, 5, 6, 10, 11, 76, 123}) {
        ASSERT_TRUE(rig.toolkit.select_tool(id)) << id;
        ASSERT_NE(current_tool(rig.toolkit), nullptr) << id;
        EXPECT_EQ(current_tool(rig.toolkit)->inq_tool_id(), id);
        EXPECT_EQ(current_tool(rig.toolkit)->inq_toolkit(), &rig.toolkit);
    }
    // Kept to compare addresses: a refused id must leave the very same tool object in place, not a
    // new one with the same id. The current id is then still 123, the last one the loop chose.
    ControllerTool* before = rig.toolkit.tool();
    EXPECT_FALSE(rig.toolkit.select_tool(3));
    EXPECT_EQ(rig.toolkit.tool(), before);
    EXPECT_EQ(rig.toolkit.current_tool_id(), 123);
    EXPECT_FALSE(rig.toolkit.do_glyph_action(99));
}

TEST(GlyphToolkitKeys, ArrowsDigitsAndPageKeysNudgeTheSelectionByOneOrFiveWithShift) {
    struct Case {
        int code;
        double dx, dy;
    };
    // Several codes share a direction: 20, 34 and 52 all give (-1, 0). The diagonal codes move
    // both coordinates by a full step, so code 33 with Shift takes the glyph from (100, 100) to
    // (95, 105).
    const Case cases[] = {{20, -1, 0}, {34, -1, 0}, {52, -1, 0}, {21, 1, 0},  {36, 1, 0},  {54, 1, 0},
                          {22, 0, 1},  {35, 0, 1},  {56, 0, 1},  {23, 0, -1}, {37, 0, -1}, {50, 0, -1},
                          {33, -1, 1}, {55, -1, 1}, {39, 1, 1},  {57, 1, 1},  {41, 1, -1}, {51, 1, -1},
                          {1, -1, -1}, {42, -1, -1}, {49, -1, -1}};
    for (const Case& c : cases)
        for (int shift : {0, kShift}) {
            // A new rig for every code and modifier, so that each nudge starts from (100, 100) and
            // earlier ones do not add up.
            GlyphToolRig rig;
            StackedGlyph* g = rig.add(area(100, 100, 20, 20));
            rig.select(g);
            EXPECT_TRUE(rig.key(c.code, shift)) << c.code;
            const double step = shift ? 5.0 : 1.0;
            EXPECT_DOUBLE_EQ(g->rect.inq_min().x, 100 + c.dx * step) << c.code << " shift " << shift;
            EXPECT_DOUBLE_EQ(g->rect.inq_min().y, 100 + c.dy * step) << c.code << " shift " << shift;
        }
    GlyphToolRig rig;
    // The result says whether the key was taken, not whether anything moved: 65 is refused, while
    // 20 is taken even with an empty selection.
    EXPECT_FALSE(rig.key(65));
    EXPECT_TRUE(rig.key(20)) << "nothing selected still takes the key";
}

TEST(GlyphToolkitKeys, DeleteAndBackspaceDeleteTheSelectionAndAreHandled) {
    for (int code : {60, 61}) {
        GlyphToolRig rig;
        StackedGlyph* keep = rig.add(area(0, 0, 10, 10));
        StackedGlyph* doomed = rig.add(area(50, 50, 10, 10));
        (void)doomed;
        // Selects the last glyph of the group, so the one that remains must be the first, which
        // the final check compares with the kept glyph.
        rig.select(rig.window.content()->inq_sub_glyphs()->back());
        EXPECT_TRUE(rig.key(code));
        EXPECT_EQ(rig.window.content()->inq_sub_glyphs()->size(), 1u) << code;
        EXPECT_EQ(rig.window.content()->inq_sub_glyphs()->front(), keep);
    }
}

TEST(GlyphToolkitView, ZoomInToRectDoublesSmallRectsFitsLargeOnesAndStopsAt100) {
    struct Case {
        double zoom, w, h;
        double expect_zoom;
        bool expect_result;
    };
    // The doubling rule looks at the width alone: 19 x 500 goes to zoom 2 although its height
    // would not fit at that zoom. In the second row 400 / 20 = 20 and 300 / 20 = 15, and the
    // smaller wins.
    const Case cases[] = {
        {1, 19, 500, 2, true},    // narrower than 20: doubles
        {1, 20, 20, 15, true},    // 400 x 300 window: min(20, 15)
        {64, 1, 1, 100, false},   // 128 is over the limit
        {100, 50, 50, 100, false},  // already at the limit: unchanged
    };
    for (const Case& c : cases) {
        GlyphToolRig rig;
        GlyphCanvasRoot* host = rig.window.root();
        host->set_view(0, 0, c.zoom, false);
        // False means that the limit was met, not that the view stayed: from 64 the zoom still
        // rises to 100 and the view is centred.
        EXPECT_EQ(GlyphToolkit::zoom_in_to_rect(host, area(100, 100, c.w, c.h)), c.expect_result) << c.w;
        EXPECT_DOUBLE_EQ(host->inq_zoom(), c.expect_zoom) << c.w;
        // A view already at 100 is left alone, so it has no new centre to check. For the others
        // the origin is the rectangle's centre less half the window in content units: for 19 x 500
        // at zoom 2, x is 109.5 - 100 = 9.5.
        if (c.zoom < 100) {
            // The centre of the rectangle is the centre of the window.
            EXPECT_NEAR(host->inq_origin_x() + 200 / host->inq_zoom(), 100 + c.w / 2, 1e-9);
            EXPECT_NEAR(host->inq_origin_y() + 150 / host->inq_zoom(), 100 + c.h / 2, 1e-9);
        }
    }
}

// Zooming in remembers the view it leaves, and zooming out takes that view back while there is
// one. Only with an empty history does it scale, by two thirds.
TEST(GlyphToolkitView, ZoomOutUndoesAZoomInThenScalesByTwoThirdsAndStopsAt001) {
    GlyphToolRig rig;
    GlyphCanvasRoot* host = rig.window.root();
    GlyphToolkit::zoom_in_to_rect(host, area(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 2.0);
    EXPECT_TRUE(rig.toolkit.do_glyph_action(GlyphToolkit::kZoomOut));
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 1.0);
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), 0.0);
    rig.toolkit.do_glyph_action(GlyphToolkit::kZoomOut);
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 2.0 / 3.0);
    // The centre of the window stays: (200, 150) in content units.
    EXPECT_NEAR(host->inq_origin_x() + 200 / host->inq_zoom(), 200, 1e-9);
    EXPECT_NEAR(host->inq_origin_y() + 150 / host->inq_zoom(), 150, 1e-9);
    // The scaling step must not remember the view it leaves, or the next zoom out would go back to
    // it and zoom in again.
    EXPECT_EQ(host->inq_history_size(), 0);

    // Set without remembering, so the zoom out has no view to return to and runs into the lower
    // limit. There even the origin must stay.
    host->set_view(3, 4, 0.01, false);
    rig.toolkit.do_glyph_action(GlyphToolkit::kZoomOut);
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 0.01);
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), 3.0);
}

// The first view is remembered, so an entry exists when the reset runs; that the previous-view
// action then fails shows that the reset empties the history.
TEST(GlyphToolkitView, ResetThenPreviousLeavesTheViewAndAnEmptySelectionFitsNothing) {
    GlyphToolRig rig;
    GlyphCanvasRoot* host = rig.window.root();
    host->set_view(10, 20, 3, true);
    EXPECT_TRUE(rig.toolkit.do_glyph_action(GlyphToolkit::kResetView));
    EXPECT_FALSE(rig.toolkit.do_glyph_action(GlyphToolkit::kPreviousView));
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 1.0);
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), 0.0);
    // The action reports true although there is nothing to fit. The result says that the action is
    // known, as with an empty selection and a nudge key.
    EXPECT_TRUE(rig.toolkit.do_glyph_action(GlyphToolkit::kZoomToSelection));
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 1.0);

    StackedGlyph* g = rig.add(area(100, 100, 40, 30));
    rig.select(g);
    EXPECT_TRUE(rig.toolkit.do_glyph_action(GlyphToolkit::kZoomToSelection));
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 10.0) << "min(400 / 40, 300 / 30)";
}

TEST(GlyphDragRecordMatrix, EachModeMapsPointsAsItsTransform) {
    struct Case {
        const char* what;
        void (*set)(GlyphDragRecord&);
        Vector2 start, current;
        Vector2 in, out;
    };
    const Vector2 pin(1, 1);
    // Each transform compares the start and current points as seen from the pin (1, 1). Uniform:
    // the distance goes from 1 to 2, so (2, 2) moves to (3, 3). Directional: only the part along
    // the line from the pin doubles, so y stays 2. Area: the other direction is halved, keeping
    // the area, so (2, 3) becomes (3, 2). Mirror: the line runs from the pin to the current point,
    // y = 1, and takes (2, 3) to (2, -1). With no mode set the point stays.
    const Case cases[] = {
        {"translate", [](GlyphDragRecord& r) { r.set_translate(); }, {0, 0}, {3, 4}, {1, 1}, {4, 5}},
        {"rotate 90 about (1, 1)", [](GlyphDragRecord& r) { r.set_rotate(Vector2(1, 1)); }, {2, 1}, {1, 2}, {2, 1},
         {1, 2}},
        {"mirror in the line along x through the pin", [](GlyphDragRecord& r) { r.set_mirror(Vector2(1, 1)); },
         {5, 5}, {3, 1}, {2, 3}, {2, -1}},
        {"uniform x2", [](GlyphDragRecord& r) { r.set_uniform_scale(Vector2(1, 1)); }, {2, 1}, {3, 1}, {2, 2},
         {3, 3}},
        {"directional (2, 1) at 0 degrees", [](GlyphDragRecord& r) { r.set_directional_scale(Vector2(1, 1)); },
         {2, 1}, {3, 1}, {2, 2}, {3, 2}},
        {"area (2, 0.5)", [](GlyphDragRecord& r) { r.set_area_scale(Vector2(1, 1)); }, {2, 1}, {3, 1}, {2, 3},
         {3, 2}},
        {"none", [](GlyphDragRecord&) {}, {0, 0}, {3, 4}, {2, 3}, {2, 3}},
    };
    (void)pin;
    GlyphCanvas cursor;
    for (const Case& c : cases) {
        GlyphDragRecord r;
        r.set_points(c.start, c.current);
        c.set(r);
        const Vector2 got = project_point(r.matrix_for(cursor), c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-12) << c.what;
        EXPECT_NEAR(got.y, c.out.y, 1e-12) << c.what;
    }
}

TEST(GlyphSelection, ClickSelectsRepeatedClicksCycleAndAMoveEndsCycling) {
    GlyphToolRig rig;
    StackedGlyph* below = rig.add(area(100, 100, 50, 50));
    StackedGlyph* above = rig.add(area(110, 110, 50, 50));
    rig.click(120, 120);
    ASSERT_EQ(rig.selected().size(), 1u);
    Glyph* first = rig.selected()[0];
    // Both glyphs cover (120, 120), and the test does not depend on which is picked first; it
    // names the other one from the result.
    Glyph* second = first == below ? static_cast<Glyph*>(above) : below;
    rig.click(120, 120);
    EXPECT_EQ(rig.selected(), std::vector<Glyph*>{second}) << "the second click steps to the next glyph";
    // No further glyph: the picks start over, and the selected glyph, nearest
    // of the equals, is picked again; the next click steps on.
    rig.click(120, 120);
    EXPECT_EQ(rig.selected(), std::vector<Glyph*>{second});
    rig.click(120, 120);
    EXPECT_EQ(rig.selected(), std::vector<Glyph*>{first});
    // One unit of movement is enough to end the cycling, so the next click picks afresh instead of
    // stepping on from the last glyph.
    rig.move(121, 120);
    rig.click(121, 120);
    EXPECT_FALSE(static_cast<GlyphSelectionTool*>(rig.toolkit.tool())->inq_cycling());
    rig.click(300, 250);
    EXPECT_TRUE(rig.selected().empty()) << "a click on empty space deselects";
}

// A band takes only glyphs that lie inside it: the first, from 150 to 250, holds just the glyph at
// 200, and the second, from 0 to 45, holds the one at 10 but not the one at 60.
TEST(GlyphSelection, ShiftClickAddsAndABandSelectsWhatLiesInside) {
    GlyphToolRig rig;
    StackedGlyph* a = rig.add(area(10, 10, 20, 20));
    StackedGlyph* b = rig.add(area(60, 10, 20, 20));
    StackedGlyph* c = rig.add(area(200, 200, 20, 20));
    rig.click(20, 20);
    rig.click(70, 20, kShift);
    EXPECT_EQ(rig.selected(), (std::vector<Glyph*>{a, b}));
    rig.drag_through(150, 150, {{180, 180}, {250, 250}});
    EXPECT_EQ(rig.selected(), std::vector<Glyph*>{c}) << "the band replaces the selection";
    rig.drag_through(0, 0, {{40, 40}, {45, 45}}, kShift);
    // The glyph at 10 is listed first although it was selected last, so the order of this list is
    // not the order of selection.
    EXPECT_EQ(rig.selected(), (std::vector<Glyph*>{a, c})) << "with Shift the band adds";
}

TEST(GlyphSelection, DragMovesTheSelectionButNeverAPinAndASnapBackCancels) {
    GlyphToolRig rig;
    StackedGlyph* a = rig.add(area(10, 10, 20, 20));
    // The 3 makes this glyph a pin for the tools, here and in the pin tests below.
    StackedGlyph* pin = rig.add(area(100, 100, 10, 10), 3);
    rig.select(pin);
    // Shift keeps the pin selected while the other glyph joins it; the drag has to start with both
    // selected to show that just one of them moves.
    rig.click(20, 20, kShift);
    ASSERT_EQ(rig.selected().size(), 2u);
    rig.drag_through(20, 20, {{30, 25}, {50, 40}});
    // The move is the end less the press, (50, 40) - (20, 20) = (30, 20), whatever points lie
    // between, so the corner goes from (10, 10) to (40, 30).
    EXPECT_DOUBLE_EQ(a->rect.inq_min().x, 40);
    EXPECT_DOUBLE_EQ(a->rect.inq_min().y, 30);
    EXPECT_FALSE(a->is_dragging());
    EXPECT_DOUBLE_EQ(pin->rect.inq_min().x, 100) << "pin glyphs are never dragged";

    // Back within 2 units of the press: the end snaps to it and nothing moves.
    rig.drag_through(50, 40, {{80, 80}, {51, 41}});
    EXPECT_DOUBLE_EQ(a->rect.inq_min().x, 40);
    EXPECT_FALSE(a->is_dragging()) << "the cancelled drag leaves no image";

    rig.click(50, 40);
    EXPECT_DOUBLE_EQ(a->rect.inq_min().x, 40) << "a click moves nothing";
}

TEST(GlyphViewTools, ZoomClickDoublesAboutThePointAndStopsAt100WithTheLimitCursor) {
    GlyphToolRig rig;
    GlyphCanvasRoot* host = rig.window.root();
    rig.toolkit.select_tool(GlyphToolkit::kZoomTool);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/ZOOM_IN"));
    rig.click(100, 60);
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 2.0);
    // The clicked point becomes the centre of the window. At zoom 2 half the window is 100 x 75
    // units, so the origin comes to about (0, -15).
    EXPECT_NEAR(host->inq_origin_x() + 200 / 2.0, 100, 0.5);
    EXPECT_NEAR(host->inq_origin_y() + 150 / 2.0, 60, 0.5);

    // Doubling 64 would give 128, so the next click is cut to 100 and must also change the status
    // text and the cursor.
    host->set_view(0, 0, 64, false);
    EXPECT_EQ(rig.toolkit.tool()->inq_cursor(), shared_cursor(7));
    rig.click(100, 100);
    EXPECT_DOUBLE_EQ(host->inq_zoom(), 100.0);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/ZOOM_IN_LIMIT"));
    EXPECT_EQ(rig.toolkit.tool()->inq_cursor(), shared_cursor(10));

    // Leaving the tool and coming back runs its activation while the zoom is at the limit, which
    // must show the limit text and cursor without a click.
    rig.toolkit.select_tool(GlyphToolkit::kPanTool);
    rig.toolkit.select_tool(GlyphToolkit::kZoomTool);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/ZOOM_IN_LIMIT")) << "activation at the limit";
    EXPECT_EQ(rig.toolkit.tool()->inq_cursor(), shared_cursor(10));
    // The view is changed directly, with no pointer event, so the cursor can follow only if the
    // tool watches the view.
    host->set_view(0, 0, 4, false);
    EXPECT_EQ(rig.toolkit.tool()->inq_cursor(), shared_cursor(7)) << "the watcher follows any zoom change";
}

TEST(GlyphViewTools, PanMovesTheOriginAndAReturnToThePressChangesNothing) {
    GlyphToolRig rig;
    GlyphCanvasRoot* host = rig.window.root();
    host->set_view(0, 0, 2, false);
    rig.toolkit.select_tool(GlyphToolkit::kPanTool);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/PAN"));
    // The tool may be sent a release whose press it never saw, and must not pan from a press point
    // it does not have.
    rig.release(100, 100);
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), 0.0) << "a release without its press";
    // The first drag previews a shift, and the return to the press has to take it back without
    // touching the origin or the history.
    rig.drag_through(100, 100, {{150, 120}, {100, 100}});
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), 0.0);
    EXPECT_EQ(host->inq_history_size(), 0);
    rig.drag_through(100, 100, {{150, 120}, {140, 80}});
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), -20.0) << "40 pixels at zoom 2";
    // The pointer went down by 20 pixels, 10 units at zoom 2, and the origin moves the opposite
    // way. A finished pan is not remembered either.
    EXPECT_DOUBLE_EQ(host->inq_origin_y(), 10.0);
    EXPECT_EQ(host->inq_history_size(), 0);

    rig.toolkit.select_tool(GlyphToolkit::kRubberBandTool);
    StackedGlyph* g = rig.add(area(0, 0, 10, 10));
    rig.drag_through(0, 0, {{200, 200}});
    EXPECT_TRUE(rig.selected().empty()) << "the rubber-band tool selects nothing";
    EXPECT_DOUBLE_EQ(host->inq_origin_x(), -20.0);
    (void)g;
}

namespace {
// Two glyphs side by side whose bounds centre on (100, 100).
struct PinRig : GlyphToolRig {
    StackedGlyph* left = add(area(60, 90, 20, 20));
    StackedGlyph* right = add(area(120, 90, 20, 20));
    // The order matters: the selection is complete before the tool becomes current, so its
    // activation finds the glyphs and can place the free pin at their centre. The two glyphs exist
    // by then, since they are member initialisers and run before this body.
    PinRig(int tool, std::vector<StackedGlyph*> pins = {}) {
        select(left);
        select(right);
        for (StackedGlyph* p : pins) select(p);
        toolkit.select_tool(tool);
    }
    // Null when the current tool is not a pin tool; tests that use the result rely on having
    // chosen one.
    GlyphPinTool* tool() { return dynamic_cast<GlyphPinTool*>(toolkit.tool()); }
};
}  // namespace

TEST(GlyphPinTools, FreePinSitsAtTheSelectionCentreAndAPressNearItMovesIt) {
    PinRig rig(GlyphToolkit::kScaleTool);
    ASSERT_TRUE(rig.tool()->inq_free_pin_shown());
    EXPECT_DOUBLE_EQ(rig.tool()->inq_pin().x, 100);
    EXPECT_DOUBLE_EQ(rig.tool()->inq_pin().y, 100);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/SCALE"));

    // The press is about 3.6 units from the pin, close enough to take hold of it. Further away the
    // same press would start scaling the glyphs.
    rig.press(103, 102);
    EXPECT_TRUE(rig.tool()->inq_moving_pin());
    rig.drag_to(130, 140);
    rig.drag_to(150, 160);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("glyph_tools/MOVE_ORIGIN"));
    rig.release(150, 160);
    EXPECT_DOUBLE_EQ(rig.tool()->inq_pin().x, 150);
    EXPECT_DOUBLE_EQ(rig.left->rect.inq_min().x, 60) << "moving the pin moves no glyph";

    // This drag starts right on the pin, so it moves the pin again, but it ends about 3.6 units
    // from where it began and is undone.
    rig.drag_through(150, 160, {{160, 170}, {153, 162}});
    EXPECT_DOUBLE_EQ(rig.tool()->inq_pin().x, 150) << "a release within 5 units puts the pin back";
}

TEST(GlyphPinTools, OnePinGlyphIsThePivotAndTwoPinsGiveAFreePinWithAWarning) {
    {
        GlyphToolRig probe;
        (void)probe;
    }
    PinRig one(GlyphToolkit::kScaleTool);
    StackedGlyph* pin = one.add(area(0, 0, 4, 4), 3);
    one.select(pin);
    // The pin was selected while another tool was current, so a tool is chosen anew to activate
    // with the pin in the selection.
    one.toolkit.select_tool(GlyphToolkit::kRotateTool);
    ASSERT_NE(one.tool()->inq_pin_glyph(), nullptr);
    EXPECT_FALSE(one.tool()->inq_free_pin_shown());
    EXPECT_EQ(one.status(), GlyphToolRig::text("glyph_tools/ROTATE_PIN"));
    one.drag_through(200, 100, {{210, 100}, {100, 200}});
    EXPECT_DOUBLE_EQ(one.left->rect.inq_min().x, 60) << "dragging with a pin glyph changes nothing";

    PinRig two(GlyphToolkit::kScaleTool);
    // Leaves only the glyph from 120 to 140 besides the pins, so the free pin must sit at 130. If
    // the pins counted, the bounds would run from 0 to 304 and the centre would be 152.
    two.deselect(two.left);
    StackedGlyph* p1 = two.add(area(0, 0, 4, 4), 3);
    StackedGlyph* p2 = two.add(area(300, 0, 4, 4), 3);
    two.select(p1);
    two.select(p2);
    two.toolkit.select_tool(GlyphToolkit::kMirrorTool);
    EXPECT_EQ(two.tool()->inq_pin_glyph(), nullptr);
    EXPECT_EQ(two.status(), GlyphToolRig::text("glyph_tools/MORE_THAN_ONE_PIN"));
    ASSERT_TRUE(two.tool()->inq_free_pin_shown());
    EXPECT_DOUBLE_EQ(two.tool()->inq_pin().x, 130) << "the centre of the one other glyph";
}

TEST(GlyphPinTools, ScaleFollowsThePointerAndShowsTheRatio) {
    PinRig rig(GlyphToolkit::kScaleTool);
    // The ratio is the pointer's distance from the pin now over that at the press: 40 / 20 = 2,
    // shown as 200.00. Each glyph scales about the pin too: 100 + (60 - 100) * 2 = 20 for the left
    // edge.
    rig.press(120, 100);
    rig.drag_to(125, 100);
    rig.drag_to(140, 100);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("glyph_tools/Percent", "200.00"));
    EXPECT_EQ(rig.status(), "Scale: 200.00%");
    rig.release(140, 100);
    EXPECT_DOUBLE_EQ(rig.left->rect.inq_min().x, 20);
    EXPECT_DOUBLE_EQ(rig.right->rect.inq_min().x, 140);
    EXPECT_DOUBLE_EQ(rig.right->rect.width(), 40);

    PinRig limit(GlyphToolkit::kScaleTool);
    // The distance grows from 10 to 200, a ratio of 20. With right Alt held the status ends on
    // this text instead of a percentage.
    limit.drag_through(110, 100, {{120, 100}, {300, 100}}, kRightAlt);
    EXPECT_EQ(limit.status(), GlyphToolRig::text("glyph_tools/SCALE_NO_SNAP"));
}

// The snap compares distances from the pin, not positions: the pointer ends in quite another
// direction, but 22 is near enough to 20 to count as 100 percent. The earlier step to 60 had
// already begun drags on the glyphs, and these must be dropped on release.
TEST(GlyphPinTools, ScaleBackAtThePressDistanceSnapsTo100AndChangesNothing) {
    PinRig rig(GlyphToolkit::kScaleTool);
    rig.press(120, 100);
    rig.drag_to(160, 100);
    rig.drag_to(100, 122);  // 22 from the pin, the press was 20
    EXPECT_EQ(rig.status(), GlyphToolRig::text("glyph_tools/PercentSnap", "100.00"));
    rig.release(100, 122);
    EXPECT_DOUBLE_EQ(rig.right->rect.inq_min().x, 120);
    EXPECT_DOUBLE_EQ(rig.right->rect.width(), 20);
    EXPECT_FALSE(rig.right->is_dragging()) << "the drags the first step began are dropped";
    EXPECT_FALSE(rig.left->is_dragging());

    PinRig near(GlyphToolkit::kScaleTool);
    // The press is 20 units from the pin, too far to take hold of it without the key; left Alt
    // makes it a pin move, so the glyphs keep their places.
    near.drag_through(120, 100, {{105, 100}, {140, 100}}, kLeftAlt);
    EXPECT_DOUBLE_EQ(near.right->rect.inq_min().x, 120) << "with left Alt the press moves the pin";
}

// The pointer ends 0 units from the pin after a press at 30, a ratio of 0 that would shrink both
// glyphs to a point. The tool must drop the drag instead, leaving size, place and drag state as
// before.
TEST(GlyphPinTools, PointerOnThePinCollapsesNothing) {
    PinRig rig(GlyphToolkit::kScaleTool);
    rig.drag_through(130, 100, {{135, 100}, {100, 100}}, kRightAlt);
    EXPECT_DOUBLE_EQ(rig.right->rect.width(), 20);
    EXPECT_DOUBLE_EQ(rig.right->rect.inq_min().x, 120);
    EXPECT_FALSE(rig.right->is_dragging());
}

// Angles are measured about the pin from the press. The first drag ends at (50, 2) from the pin,
// about 2.3 degrees, and snaps to 0, so the release changes nothing and the plain text returns.
TEST(GlyphPinTools, RotateSnapsOnThePressAxisAndAppliesAQuarterTurn) {
    PinRig rig(GlyphToolkit::kRotateTool);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/ROTATE"));
    rig.drag_through(130, 100, {{160, 110}, {150, 102}});
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/ROTATE"));
    EXPECT_DOUBLE_EQ(rig.right->rect.inq_min().x, 120) << "0.00 degrees changes nothing";

    rig.press(130, 100);
    rig.drag_to(120, 120);
    rig.drag_to(101, 130);
    // Seen from the pin the pointer is at (1, 30), about 88.1 degrees, near enough to the quarter
    // turn for the status to show 90.00.
    EXPECT_EQ(rig.status(), GlyphToolRig::text("glyph_tools/DegreeSnap", "90.00"));
    rig.release(101, 130);
    // A quarter turn of the pointer about (100, 100): the pointer went from
    // (130, 100) to (101, 130), a little over 90 degrees.
    EXPECT_NEAR(rig.right->rect.centre().x, 100, 1.5);
    EXPECT_NEAR(rig.right->rect.centre().y, 130, 1.5);
}

// The line runs from the pin to the last pointer position, here x = 100, and where the press was
// makes no difference. The centres at 130 and 70 therefore change places.
TEST(GlyphPinTools, MirrorReflectsInTheLineThroughThePinAndThePointer) {
    PinRig rig(GlyphToolkit::kMirrorTool);
    EXPECT_EQ(rig.status(), GlyphToolRig::text("gtools/MIRROR_EMT"));
    rig.drag_through(100, 150, {{100, 160}, {100, 170}});
    EXPECT_DOUBLE_EQ(rig.right->rect.centre().x, 70);
    EXPECT_DOUBLE_EQ(rig.left->rect.centre().x, 130);
}

namespace {
// A glyph that takes every point within 3 units of its corner.
class CornerGlyph : public StackedGlyph {
public:
    using StackedGlyph::StackedGlyph;
    // Compares squared distances, so a point exactly 3 units away is refused. The point is written
    // only when the glyph takes it; on false the caller's value is untouched.
    bool snap_point(Vector2& p) override {
        const Vector2 c = rect.inq_min();
        if ((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) >= 9.0) return false;
        p = c;
        return true;
    }
};
}  // namespace

TEST(GlyphToolSnap, AnchorWithinTwoUnitsThenGlyphsShiftAndRightAltStopThem) {
    GlyphToolRig rig;
    auto* corner = new CornerGlyph(area(50, 50, 10, 10));
    rig.window.content()->add_sub(0, corner);
    // The tool is made but not put in the toolkit as the current one, so the test owns it and
    // calls it directly.
    std::unique_ptr<GlyphTool> tool(rig.toolkit.make_tool(GlyphToolkit::kPanTool));
    // Sets the anchor at (10, 10), which the tool tries before any glyph. Without it the first
    // case would have nothing to snap to.
    tool->remember_event_point(rig.event(GraphicEvent::kButtonDown, 10, 10));
    struct Case {
        Vector2 point;
        int modifiers;
        bool snaps;
        Vector2 to;
    };
    // The anchor test is on squares: 1.9 squared is 3.61, under 4, while 2 squared is not. For the
    // glyph, (51, 51) is 2 in squares from its corner, under its limit of 9.
    const Case cases[] = {
        {{11.9, 10}, 0, true, {10, 10}},      // inside the anchor's 2 units
        {{12, 10}, 0, false, {12, 10}},       // exactly 2: not below 4 squared
        {{51, 51}, 0, true, {50, 50}},        // the glyph takes it
        {{51, 51}, kShift, false, {51, 51}},  // Shift: no glyph snapping
        {{11, 10}, kRightAlt, false, {11, 10}},  // right Alt: no snapping at all
    };
    for (const Case& c : cases) {
        Vector2 p = c.point;
        EXPECT_EQ(tool->snap(p, rig.event(GraphicEvent::kDrag, p.x, p.y, c.modifiers)), c.snaps) << c.point.x;
        EXPECT_EQ(p.x, c.to.x) << c.point.x;
        EXPECT_EQ(p.y, c.to.y) << c.point.x;
        // A snap to the anchor names no glyph. One tool serves all rows, so the row after the
        // glyph snap also checks that the glyph found before is forgotten.
        EXPECT_EQ(tool->inq_snapped_glyph(), c.snaps && c.point.x > 50 ? corner : nullptr) << c.point.x;
    }
    // Puts text in the status bar first, so that clearing it with the null key can be seen.
    tool->status_message("gtools/PAN");
    EXPECT_FALSE(rig.status().empty());
    tool->status_message(nullptr);
    EXPECT_TRUE(rig.status().empty()) << "a null key clears the status bar";
}
