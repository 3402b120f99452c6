// The toolkit's commands: the view history walk and home view, zoom out and
// zoom to the selection, the clipboard, delete with its question, select
// all, and the tool's end when the toolkit goes.
#include <cmath>

#include "FakeGraphicTool.h"
#include "GraphicKeyEvent.h"
#include "ToolkitFixture.h"

namespace {

// Scales and origins come out of divisions, so they are compared with a small tolerance rather
// than exactly.
void expect_view(GraphicCanvas& c, double x, double y, double s) {
    EXPECT_NEAR(c.inq_origin().x, x, 1e-9);
    EXPECT_NEAR(c.inq_origin().y, y, 1e-9);
    EXPECT_NEAR(c.inq_scale(), s, 1e-12);
}

}  // namespace

// Setting view i with true pushes the view before it, so eleven calls push views 0 to 10. The
// history holds ten, so view 0 is lost and the walk back ends at view 1.
TEST_F(ToolkitTest, PreviousViewWalksBackTenViewsAndHomeClearsTheHistory) {
    for (int i = 1; i <= 11; ++i) canvas->set_view(i * 10.0, 0.0, 1.0 + i, true);
    queued();
    for (int i = 10; i >= 1; --i) {
        toolkit->do_action(GraphicToolkit::kPreviousView);
        expect_view(*canvas, i * 10.0, 0.0, i + 1.0);  // the eleventh push overwrote the first view
        EXPECT_TRUE(queued());
    }
    toolkit->do_action(GraphicToolkit::kPreviousView);
    EXPECT_FALSE(queued());  // nothing left to go back to

    set_graphic_home_view(5.0, 6.0, 2.0);
    canvas->set_view(50.0, 50.0, 3.0, true);
    toolkit->do_action(GraphicToolkit::kHomeView);
    expect_view(*canvas, 5.0, 6.0, 2.0);
    EXPECT_TRUE(queued());
    // set_view had just pushed a view, so a false here shows that going home emptied the history.
    EXPECT_FALSE(canvas->previous_view());
}

// The first zoom out only returns to the pushed view. With the history empty, the second one
// changes the scale itself.
TEST_F(ToolkitTest, ZoomOutGoesBackFirstThenShrinksAboutTheCentre) {
    canvas->set_view(0.0, 0.0, 3.0, false);
    canvas->set_view(20.0, 10.0, 6.0, true);
    toolkit->do_action(GraphicToolkit::kZoomOut);
    expect_view(*canvas, 0.0, 0.0, 3.0);
    // Without history: 3 -> 2, and the centre (200/3, 150/3) stays.
    toolkit->do_action(GraphicToolkit::kZoomOut);
    // At scale 2 the 400 x 300 view is 200 x 150 in world units, so the origin lies 100 left of
    // and 75 below the kept centre.
    expect_view(*canvas, 200.0 / 3 - 100.0, 50.0 - 75.0, 2.0);
    EXPECT_FALSE(canvas->previous_view());  // the history was cleared again
    queued();

    canvas->set_view(0.0, 0.0, 0.01, false);
    queued();
    toolkit->do_action(GraphicToolkit::kZoomOut);
    // At this scale zooming out has reached its limit: the view stays and no repaint is queued.
    expect_view(*canvas, 0.0, 0.0, 0.01);
    EXPECT_FALSE(queued());
}

// The smaller of the two ratios is used so that both sides fit. The tiny square would fit at a
// scale in the thousands, so the limit of 100 applies, and half the view is then 2.0 by 1.5 around
// the centre 10.05.
TEST_F(ToolkitTest, ZoomToSelectionFramesTheGrownBoundsUpToScale100) {
    struct Case {
        QORRectangle r;
        double scale, x, y;
    } cases[] = {
        // 100 x 50 grows by 5 on each side to 110 x 60: min(400/110, 300/60).
        {QORRectangle(Vector2(0, 0), Vector2(100, 50)), 400.0 / 110, 50 - 200 / (400.0 / 110), 25 - 150 / (400.0 / 110)},
        {QORRectangle(Vector2(10, 10), Vector2(10.1, 10.1)), 100.0, 10.05 - 2.0, 10.05 - 1.5},
    };
    for (const Case& k : cases) {
        // Starts each case with an empty canvas and selection, so that only the new graphic is
        // framed.
        canvas->clear_graphics();
        canvas->set_view(0, 0, 1, false);
        RectGraphic* g = add(k.r.min_x(), k.r.min_y(), k.r.max_x(), k.r.max_y());
        canvas->select(g);
        toolkit->do_action(GraphicToolkit::kZoomToSelection);
        expect_view(*canvas, k.x, k.y, k.scale);
        // Succeeds only if the zoom pushed the view it left.
        EXPECT_TRUE(canvas->previous_view());
    }
    // No selection, or one of empty bounds: nothing, and nothing queued.
    canvas->clear_graphics();
    canvas->set_view(3, 4, 2, false);
    queued();
    toolkit->do_action(GraphicToolkit::kZoomToSelection);
    canvas->select(add(5, 5, 5, 5));
    // Adding and selecting may queue a repaint of their own; clearing it leaves the last check to
    // the command alone.
    queued();
    toolkit->do_action(GraphicToolkit::kZoomToSelection);
    expect_view(*canvas, 3, 4, 2);
    EXPECT_FALSE(queued());
}

TEST_F(ToolkitTest, PastesStepDownAndRightAndHoldOnlyTheLastCopy) {
    RectGraphic* a = add(0, 0, 10, 10, 1);
    RectGraphic* b = add(20, 0, 30, 10, 2);
    canvas->select(a);
    toolkit->do_action(GraphicToolkit::kCopy);
    canvas->clear_selection();
    canvas->select(b);
    toolkit->do_action(GraphicToolkit::kCopy);
    EXPECT_EQ(GraphicClipboard::instance().size(), 1u);  // A's copy was freed

    const double step = canvas->inq_world_rect().width() * 0.02;  // 8
    // The paste numbered n is shifted by n steps on both axes, so the first lies exactly on its
    // original at 20, the second at 28 and the third at 36.
    for (int n = 0; n < 3; ++n) {
        toolkit->do_action(GraphicToolkit::kPaste);
        ASSERT_EQ(canvas->inq_selection().size(), 1u);
        auto* pasted = static_cast<RectGraphic*>(canvas->inq_selection()[0]);
        EXPECT_EQ(pasted->tag, 2);
        EXPECT_EQ(pasted->bounds().inq_min().x, 20 + n * step);
        EXPECT_EQ(pasted->bounds().inq_min().y, n * step);
    }
    // Later pastes deselect the previous paste, not the original, so the count stays at 1.
    EXPECT_EQ(b->deselections, 1);  // the first paste told the selected original
}

// A graphic that refuses to be cut stays on the canvas and selected. The other is deleted, yet can
// still be pasted because the clipboard holds a copy of its own.
TEST_F(ToolkitTest, CutRemovesWhatTheClipboardTakes) {
    RectGraphic* keeps = add(0, 0, 10, 10, 1);
    keeps->cuts = false;
    canvas->select(keeps);
    canvas->select(add(20, 0, 30, 10, 2));
    toolkit->do_action(GraphicToolkit::kCut);
    EXPECT_EQ(RectGraphic::deleted, 1);
    EXPECT_TRUE(GraphicClipboard::instance().was_cut());
    EXPECT_EQ(canvas->inq_selection(), std::vector<DisplayGraphic*>{keeps});
    toolkit->do_action(GraphicToolkit::kPaste);
    ASSERT_EQ(canvas->inq_selection().size(), 1u);
    EXPECT_EQ(static_cast<RectGraphic*>(canvas->inq_selection()[0])->tag, 2);
}

TEST_F(ToolkitTest, DeleteAsksAndFollowsEachGraphicsQueries) {
    RectGraphic* deletes = add(0, 0, 10, 10);
    RectGraphic* refuses = add(20, 0, 30, 10);
    refuses->deletable = false;
    RectGraphic* detaches = add(40, 0, 50, 10);
    detaches->deletes = false;
    // Lives on the stack, so the delete command must only drop it from the selection; freeing it
    // would be an error. It is selected between the others to show that the command carries on
    // past it.
    RectGraphic orphan(QORRectangle(Vector2(0, 0), Vector2(1, 1)));  // in no display list
    for (DisplayGraphic* g : std::vector<DisplayGraphic*>{deletes, &orphan, refuses, detaches}) canvas->select(g);

    // Refusing must leave everything as it was: four selected and none deleted.
    alerts.answer = 0;  // "base/No"
    toolkit->do_action(GraphicToolkit::kDelete);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("gtools/ReallyDelete").text.c_str());
    EXPECT_EQ(alerts.titles[0], QORMessage("base/Alert").text.c_str());
    EXPECT_EQ(canvas->inq_selection().size(), 4u);
    EXPECT_EQ(RectGraphic::deleted, 0);

    alerts.answer = 1;
    GraphicKeyEvent key;
    key.kind = GraphicKeyEvent::kKeyDown;
    key.key_code = 60;
    // The key takes the same path as the command and asks again, hence the second text. True tells
    // the caller that the key was used.
    EXPECT_TRUE(toolkit->handle_key(key));
    EXPECT_EQ(alerts.texts.size(), 2u);
    // Only the graphic that may not be deleted stays selected. One was deleted, one merely
    // unlinked, and the orphan let go.
    EXPECT_EQ(canvas->inq_selection(), std::vector<DisplayGraphic*>{refuses});
    EXPECT_EQ(RectGraphic::deleted, 1);
    EXPECT_FALSE(canvas->inq_display_list().contains(detaches));
    EXPECT_EQ(detaches->inq_canvas(), nullptr);
    EXPECT_TRUE(canvas->inq_display_list().contains(refuses));
    delete detaches;  // unlinked, so the test's to free

    // The refusing graphic is still selected and would bring up the question again.
    canvas->clear_selection();
    toolkit->do_action(GraphicToolkit::kDelete);  // empty selection: no question
    EXPECT_EQ(alerts.texts.size(), 2u);
    key.key_code = 12;
    EXPECT_FALSE(toolkit->handle_key(key));
}

// The command replaces the selection instead of adding to it: b was selected but does not accept,
// so it is told of its deselection. The result follows the order of the display list.
TEST_F(ToolkitTest, SelectAllTakesWhatAcceptsIt) {
    RectGraphic* a = add(0, 0, 10, 10);
    RectGraphic* b = add(20, 0, 30, 10);
    b->select_all = false;
    RectGraphic* c = add(40, 0, 50, 10);
    canvas->select(b);
    toolkit->do_action(GraphicToolkit::kSelectAll);
    EXPECT_EQ(canvas->inq_selection(), (std::vector<DisplayGraphic*>{a, c}));
    EXPECT_EQ(b->deselections, 1);
}

TEST_F(ToolkitTest, CommandsWithoutAWindowDoNothing) {
    // Gives the commands something to act on, since an empty selection would keep delete from
    // asking even with a window.
    canvas->select(add(0, 0, 10, 10));
    toolkit->set_window(nullptr);
    for (int id : {12, 13, 14, 15, 16, 17, 42, 52, 124}) toolkit->do_action(id);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_EQ(canvas->inq_selection().size(), 1u);
    EXPECT_FALSE(queued());
}

namespace {
// Supplies a logging tool for id 500 and leaves other ids to the base class. The log is not owned
// and must outlive the toolkit, whose destruction still writes to it.
struct LoggingToolkit : GraphicToolkit {
    ToolLog* log;
    explicit LoggingToolkit(ToolLog* l) : log(l) {}
    GraphicTool* make_tool(int id) override {
        return id == 500 ? new FakeGraphicTool(id, log) : GraphicToolkit::make_tool(id);
    }
};
}  // namespace

TEST_F(ToolkitTest, MakesTheStandardToolsAndDeactivatesTheLastBeforeDeletingIt) {
    for (int id : {2, 10, 11, 123}) {
        ASSERT_TRUE(toolkit->select_tool(id));
        EXPECT_EQ(toolkit->tool()->inq_tool_id(), id);
    }
    // An unknown id is refused and the current tool stays in place.
    EXPECT_FALSE(toolkit->select_tool(7));
    EXPECT_EQ(toolkit->current_tool_id(), 123);

    ToolLog log;
    auto own = std::make_unique<LoggingToolkit>(&log);
    own->set_window(window.get());
    ASSERT_TRUE(own->select_tool(500));
    // The tool must be deactivated while it still exists, so the log has to show that call ahead
    // of the deletion.
    own.reset();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"500:activate", "500:deactivate", "500:deleted"}));
}

// The press and drag are never followed by a release, so the band is still open when the toolkit
// goes.
TEST_F(ToolkitTest, ToolkitTornDownMidBandLeavesNoBandDrawn) {
    toolkit->select_default_tool();
    GraphicEvent d = event(GraphicEvent::kButtonDown, 100, 100);
    toolkit->button_down(d);
    GraphicEvent m = event(GraphicEvent::kDrag, 200, 150);
    toolkit->drag(m);
    queued();
    // Makes sure that a band was shown at all, as a stroke or as an overlay area; otherwise its
    // absence later would prove nothing.
    EXPECT_FALSE(canvas->painter().calls_of("stroke_rect").empty() && canvas->overlay_areas.empty());
    // Emptied so that the calls checked below come from the teardown's repaint only.
    canvas->painter().calls.clear();
    canvas->overlay_areas.clear();
    toolkit.reset();
    window->set_controller(nullptr);
    ASSERT_TRUE(queued());  // the teardown repainted the canvas
    // The redraw cleared the overlay and drew no band.
    ASSERT_FALSE(canvas->painter().calls.empty());
    EXPECT_EQ(canvas->painter().calls.back(), "clear");
    for (const std::string& call : canvas->painter().calls) EXPECT_EQ(call.find("stroke"), std::string::npos) << call;
}
