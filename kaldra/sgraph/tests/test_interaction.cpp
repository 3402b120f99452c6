/*
 * Tests editing of a node graph at three levels: change objects toggled directly, pointer gestures
 * sent through the select tool or a connection drag, and the canvas's view levels. The change and
 * gesture tests build an Edited scene, whose canvas, tool, manager and history act on one graph,
 * and compare what the node stores with what its glyph shows. The change tests rely on toggle()
 * being its own reverse, so one object is run twice to cover both directions. The view level tests
 * use the Levels fixture instead, which has a canvas and manager but neither tool nor history.
 */
#include <gtest/gtest.h>

#include <string>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ConnectionDrag.h"
#include "DisplayGrid.h"
#include "GraphicEvent.h"
#include "NodeGraphCanvas.h"
#include "SceneGraphChanges.h"
#include "SceneGraphSelectTool.h"
#include "SgraphTestSupport.h"
#include "ViewLevelGlyph.h"

using namespace testsupport;
using sgtest::Edited;
using sgtest::Scene;

namespace {

// Reads the position from the node, where g->position() reads it from the glyph; tests check both
// where they must agree. The result is a copy, so a value taken before a drag or an undo stays as
// it was.
Vector2 at(const NodeGlyph* g) { return g->node()->position(); }

}  // namespace

TEST(SceneGraphChanges, NodeMoveToggledTwiceLeavesTheNodeWhereItWas) {
    Edited s;
    NodeGlyph* g = s.add<TestFilter>("f", {10, 20});
    // The change is given only the destination. The place the second toggle returns to, {10, 20},
    // has to come from the change itself.
    NodeMoveChange c(g, {70, 80});
    c.toggle();
    EXPECT_EQ(at(g).x, 70);
    EXPECT_EQ(g->position().y, 80);
    c.toggle();
    EXPECT_EQ(at(g).x, 10);
    EXPECT_EQ(at(g).y, 20);
}

TEST(SceneGraphChanges, UndoAndRedoOfADragOfThreeNodesRestoreTheirPositions) {
    Edited s;
    NodeGlyph* a = s.add<TestFilter>("a", {0.25, 0.5});
    NodeGlyph* b = s.add<TestFilter>("b", {100.75, 0});
    NodeGlyph* c = s.add<TestFilter>("c", {200, 50.125});
    // The plain click selects a alone and the kFirst clicks add to it. The drag carries the whole
    // selection, so the count is asserted before any position is judged.
    s.click(at(a));
    s.click(at(b), SceneGraphSelectTool::kFirst);
    s.click(at(c), SceneGraphSelectTool::kFirst);
    ASSERT_EQ(s.canvas.inq_selection().size(), 3u);
    // Unsnapped, so that the places the undo restores are fractional.
    s.tool.set_no_snap(true);
    // The drag starts on b, yet all three nodes must shift by the same (33.5, -12.25): a.x goes
    // from 0.25 to 33.75 and c.y from 50.125 to 37.875.
    s.drag(at(b), at(b) + Vector2(33.5, -12.25));
    // Copied before the undo, so that the redo can be compared with the places the drag really
    // produced.
    const Vector2 moved[] = {at(a), at(b), at(c)};
    EXPECT_DOUBLE_EQ(moved[0].x, 33.75);
    EXPECT_DOUBLE_EQ(moved[2].y, 37.875);
    s.history.undo();
    EXPECT_DOUBLE_EQ(at(a).x, 0.25);
    EXPECT_DOUBLE_EQ(at(a).y, 0.5);
    EXPECT_DOUBLE_EQ(at(b).x, 100.75);
    EXPECT_DOUBLE_EQ(at(c).y, 50.125);
    EXPECT_DOUBLE_EQ(a->position().x, 0.25);
    s.history.redo();
    // Exact equality, not EXPECT_DOUBLE_EQ: a redo must give back the very same coordinates, on
    // the node and on the glyph.
    for (int i = 0; i < 3; ++i) {
        const NodeGlyph* g = i == 0 ? a : i == 1 ? b : c;
        EXPECT_EQ(at(g).x, moved[i].x);
        EXPECT_EQ(at(g).y, moved[i].y);
        EXPECT_EQ(g->position().x, moved[i].x);
    }
}

TEST(SceneGraphChanges, ABreakThatDidNothingMakesItsReverseDoNothing) {
    Edited s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, 60});
    NodeGlyph* c = s.add<TestFilter>("c", {80, 60});
    // The order of these two calls fixes the indices at the output: the wire to b is 0 and the
    // wire to c is 1, while each is index 0 at its own input.
    wire(s.graph, a->node(), b->node());
    wire(s.graph, a->node(), c->node());
    CNodeChannel* out = a->node()->output_channel(0);
    // Index 1 at the output is the wire to c, index 0 at b's input the wire to b.
    ConnectionChange mismatched(&s.manager, out, 1, b->node()->input_channel(0), 0, false, false);
    mismatched.toggle();  // break: the ends name two different wires
    // Still two wires, so the break was refused as a whole and neither of the two named wires was
    // cut.
    EXPECT_EQ(out->connection_count(), 2);
    mismatched.toggle();  // its reverse must not add a third wire
    EXPECT_EQ(out->connection_count(), 2);
    EXPECT_EQ(b->node()->input_channel(0)->connection_count(), 1);

    // Index 0 at both ends names one and the same wire, a to b, so this break takes effect and its
    // reverse has something to restore. It is the counterpart that shows the refusal above came
    // from the mismatch.
    ConnectionChange matched(&s.manager, out, 0, b->node()->input_channel(0), 0, false, false);
    matched.toggle();
    EXPECT_EQ(b->node()->input_channel(0)->connection_count(), 0);
    matched.toggle();
    EXPECT_EQ(b->node()->input_channel(0)->connection_count(), 1);
    EXPECT_EQ(out->connection_count(), 2);
}

TEST(SceneGraphChanges, RerouteWithinOneChannelLandsWhereTheUserChose) {
    Edited s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* t[3] = {s.add<TestFilter>("0", {0, 60}), s.add<TestFilter>("1", {60, 60}), s.add<TestFilter>("2", {120, 60})};
    // Wired in array order, so that connection i at the output leads to t[i].
    for (NodeGlyph* g : t) wire(s.graph, a->node(), g->node());
    CNodeChannel* out = a->node()->output_channel(0);
    // Moving the first wire to just before the third: the stored index is one less.
    ConnectionRerouteChange c(&s.manager, out, 0, out, 2, false);
    // Taking wire 0 out of [0, 1, 2] leaves [1, 2], where the place before wire 2 is index 1, not
    // 2. Inserting there gives [1, 0, 2], which the checks after the toggle read back.
    EXPECT_EQ(c.to_index(), 1);
    c.toggle();
    EXPECT_EQ(out->connection(1)->target()->node(), t[0]->node());
    EXPECT_EQ(out->connection(0)->target()->node(), t[1]->node());
    // The reverse must undo the same shift: wire 0 returns to the front and wire 2 is still last.
    c.toggle();
    EXPECT_EQ(out->connection(0)->target()->node(), t[0]->node());
    EXPECT_EQ(out->connection(2)->target()->node(), t[2]->node());
}

TEST(SceneGraphChanges, RemovedNodesComeBackWithNewGlyphsAndOwningChangesDeleteThem) {
    Edited s;
    NodeGlyph* g = s.add<TestFilter>("f", {5, 5});
    CNode* n = g->node();
    {
        // Built with false on a node that is in the graph, the change removes it at the first
        // toggle and inserts it at the second.
        NodeInsertChange c(&s.manager, n, false);
        c.toggle();  // remove
        // While the node is out of the graph the change is its owner, and the insertion hands
        // ownership back. Exactly one side may hold it, or it would be leaked or deleted twice.
        EXPECT_TRUE(c.owns_node());
        EXPECT_EQ(n->graph_glyph(), nullptr);
        EXPECT_FALSE((s.graph.nodes().find_link(n) != nullptr));
        c.toggle();  // insert the same node again
        EXPECT_FALSE(c.owns_node());
        EXPECT_TRUE((s.graph.nodes().find_link(n) != nullptr));
        // The glyph is fetched through the node from here on, because g belongs to the time before
        // the removal. The assertion guards the cast and lookup on the next line.
        ASSERT_NE(n->graph_glyph(), nullptr);
        EXPECT_TRUE(s.canvas.inq_display_list().contains(static_cast<NodeGlyph*>(n->graph_glyph())));
    }
    // Counted after the first change has gone out of scope. That change no longer owned the node,
    // so n must still be alive and is used again below.
    const int live = live_nodes();
    {
        NodeInsertChange c(&s.manager, n, false);
        // Toggled once only, so the change goes out of scope while it owns the node and must
        // delete it. The count then drops by one, and n may not be used afterwards.
        c.toggle();
    }
    EXPECT_EQ(live_nodes(), live - 1);
}

TEST(SceneGraphSelectTool, ClicksAndBands) {
    Edited s;
    NodeGlyph* a = s.add<TestFilter>("a", {0, 0});
    NodeGlyph* b = s.add<TestFilter>("b", {100, 0});
    s.click(at(a));
    s.click(at(b), SceneGraphSelectTool::kFirst);
    // A click on a selected glyph keeps the selection.
    s.click(at(a));
    EXPECT_TRUE(a->is_selected());
    EXPECT_TRUE(b->is_selected());
    // A press and release moving less than the pick tolerance drags nothing.
    s.drag(at(a), at(a) + Vector2(1, 1));
    // The node has not moved, and no step was recorded either: a slightly shaky click must not
    // leave an empty entry in the undo history.
    EXPECT_EQ(at(a).x, 0);
    EXPECT_FALSE(s.history.can_undo());
    // A click on empty canvas deselects everything.
    s.click({50, 200});
    EXPECT_FALSE(a->is_selected());
    EXPECT_FALSE(b->is_selected());
    // A band selects what it holds whole.
    s.drag({-60, -60}, {60, 60});
    EXPECT_TRUE(a->is_selected());
    // b is centred at x = 100, beyond the band's edge at x = 60.
    EXPECT_FALSE(b->is_selected());
    // With the first modifier a band toggles what it holds and leaves the rest.
    s.drag({-60, -60}, {160, 60}, SceneGraphSelectTool::kFirst);
    // This band reaches x = 160 and holds both nodes. a was selected and goes off, b was not and
    // comes on, so a band that only added or only replaced would fail here.
    EXPECT_FALSE(a->is_selected());
    EXPECT_TRUE(b->is_selected());
}

// Dragged nodes land on the canvas grid, each from its own start, unless
// snapping is off; the grid's own snap flag (the canvas's point snapping for
// other tools) plays no part.
TEST(SceneGraphSelectTool, DraggedNodesSnapToTheGridUnlessSnappingIsOff) {
    // With spacing 8, a goes to (33.75, -11.75) and lands on (32, -8); b goes to (134.25, 12.75)
    // and lands on (136, 16). Had b merely followed a's snapped step of (31.75, -8.5), it would
    // stand off the grid at (132.5, 16.5).
    const struct {
        bool no_snap;
        Vector2 a, b;
    } cases[] = {
        {false, {32, -8}, {136, 16}},
        {true, {33.75, -11.75}, {134.25, 12.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no_snap ? "snapping off" : "snapping on");
        Edited s;
        DisplayGrid* grid = s.canvas.inq_grid();
        ASSERT_NE(grid, nullptr);
        grid->set_spacing({8, 8});
        grid->update_spacing();
        // With this flag on, the test could not tell whether the tool or the grid's own snapping
        // had moved the nodes onto the grid.
        ASSERT_FALSE(grid->is_snap());
        NodeGlyph* a = s.add<TestFilter>("a", {0.25, 0.5});
        NodeGlyph* b = s.add<TestFilter>("b", {100.75, 25});
        s.click(at(a));
        s.click(at(b), SceneGraphSelectTool::kFirst);
        s.tool.set_no_snap(c.no_snap);
        s.drag(at(a), at(a) + Vector2(33.5, -12.25));
        EXPECT_DOUBLE_EQ(at(a).x, c.a.x);
        EXPECT_DOUBLE_EQ(at(a).y, c.a.y);
        EXPECT_DOUBLE_EQ(at(b).x, c.b.x);
        EXPECT_DOUBLE_EQ(at(b).y, c.b.y);
        // The glyph shows where the node now is, and one undo puts both back.
        EXPECT_DOUBLE_EQ(a->position().x, c.a.x);
        s.history.undo();
        EXPECT_DOUBLE_EQ(at(a).x, 0.25);
        EXPECT_DOUBLE_EQ(at(b).y, 25);
    }
}

// A drag is a node move only after a press the tool took, on a graph that
// can be edited; a move is one step named for moving nodes.
TEST(SceneGraphSelectTool, OnlyAPressedDragOnAnEditableGraphMovesNodes) {
    // Each row changes one condition against the first. Only the row with a press and an unlocked
    // graph may move the node.
    const struct {
        const char* what;
        bool locked;
        bool pressed;  // else the drag follows a press the tool never saw
        bool moves;
    } cases[] = {
        {"pressed, editable", false, true, true},
        {"no press", false, false, false},
        {"locked graph", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Edited s;
        NodeGlyph* a = s.add<TestFilter>("a", {0, 0});
        s.click(at(a));
        ASSERT_TRUE(a->is_selected());
        // Locked only after the click has selected the node, so that every case begins with the
        // same selection and differs just in what the drag may do.
        s.manager.locked = c.locked;
        const Vector2 to(48, 40);
        GraphicEvent e = s.event(GraphicEvent::kButtonDown, at(a));
        if (c.pressed) s.tool.press(e);
        e.kind = GraphicEvent::kDrag;
        e.position = to;
        // Sent in every case, so in the "no press" row the tool gets a drag without having seen
        // its press.
        s.tool.drag(e);
        // Checked before the release: the glyph already follows the pointer during the drag. The
        // node's own position is checked only after the release.
        EXPECT_EQ(a->position().x, c.moves ? 48 : 0) << "the glyph follows only a move";
        e.kind = GraphicEvent::kButtonUp;
        if (c.pressed) s.tool.release(e);
        EXPECT_EQ(at(a).x, c.moves ? 48 : 0);
        EXPECT_EQ(a->position().x, at(a).x);
        EXPECT_TRUE(a->is_selected());
        // can_undo() also fills in the menu text through this argument. That text is compared with
        // the undo message built around the name of the move step, so a step recorded under
        // another name fails even if the node moved correctly.
        QORMessage item("base/NTMenuUndo");
        EXPECT_EQ(s.history.can_undo(&item), c.moves);
        if (c.moves) {
            const QORString step(QORMessage("scenegraph/UndoMoveNodes").text.c_str());
            EXPECT_EQ(std::string(item.text.c_str()), QORMessage("base/NTMenuUndo", step).text.c_str());
        }
    }
}

TEST(SceneGraphSelectTool, HintsAndCursorsFollowTheKeyTables) {
    // The modifiers combine as bits: 1 gives the Shift hint, 2 the Ctrl hint and 3 the one for
    // both. Bit 4 outranks them, so 7 gives the same hint as 4.
    const struct {
        int modifiers;
        const char* key;
    } hints[] = {{0, "scenegraph/Select"}, {2, "scenegraph/CtrlSelect"}, {1, "scenegraph/ShiftSelect"},
                 {3, "scenegraph/ShiftCtrlSelect"}, {4, "scenegraph/DragOut"}, {7, "scenegraph/DragOut"}};
    for (const auto& h : hints) EXPECT_STREQ(SceneGraphSelectTool::hint_key(h.modifiers), h.key) << h.modifiers;
    // For each state, the cursor name on an editable and on a locked graph; null means the state
    // has no name there. State 6 alone keeps its cursor when the graph is locked.
    const struct {
        int state;
        const char* open;
        const char* locked;
    } cursors[] = {
        {0, "IDC_DROPONCONNECT_CURSOR", nullptr}, {1, "IDC_SELCHANNEL_CURSOR", nullptr},
        {2, "IDC_CONNECTION_END_CURSOR", nullptr}, {4, "IDC_SELCHAN_SNAP_NOK", nullptr},
        {6, "IDC_HORIZMOVE_CURSOR", "IDC_HORIZMOVE_CURSOR"}, {3, nullptr, nullptr}, {5, nullptr, nullptr},
        {7, nullptr, nullptr},
    };
    for (const auto& c : cursors) {
        // Whether a name exists is compared first, so the string comparison runs only where one is
        // expected. For the locked graph only the presence of a name is checked.
        EXPECT_EQ(SceneGraphSelectTool::cursor_name(c.state, false) == nullptr, c.open == nullptr) << c.state;
        if (c.open) {
            EXPECT_STREQ(SceneGraphSelectTool::cursor_name(c.state, false), c.open);
        }
        EXPECT_EQ(SceneGraphSelectTool::cursor_name(c.state, true) == nullptr, c.locked == nullptr) << c.state;
    }
    Edited s;
    // 8 lies past the last state in the table, 7, so it is ignored and the tool keeps 6.
    s.tool.set_cursor_state(6);
    s.tool.set_cursor_state(8);
    EXPECT_EQ(s.tool.cursor_state(), 6);
}

TEST(SceneGraphSelectTool, HoverSetsTheChannelCursorAndTheTooltip) {
    Edited s;
    NodeGlyph* g = s.add<TestFilter>("f");
    // Channel rectangles are relative to their node. This node was given no position, so the
    // centre serves directly as the pointer's place on the canvas.
    GraphicEvent e = s.event(GraphicEvent::kMove, g->node()->input_channel(0)->rect().centre());
    s.tool.move(e);
    EXPECT_EQ(s.tool.cursor_state(), 1);
    EXPECT_EQ(std::string(s.manager.status().text.c_str()), std::string(QORMessage("scenegraph/Channel").text.c_str()));
    // Far from the glyph. Leaving a channel must clear the status, or the tooltip of the last
    // channel would stay up.
    e.position = {0, 300};
    s.tool.move(e);
    EXPECT_TRUE(s.manager.status().is_empty());
}

TEST(ConnectionDrag, RefusalsAndSnapping) {
    Edited s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, 80});
    NodeGlyph* c = s.add<TestFilter>("c", {100, 80});
    NodeGlyph* d = s.add<TestSource>("d", {200, 0});
    // The graph is a chain, a to b to c, with d unconnected. The refusals below depend on it: c
    // back to b would close a loop, and a's output already has its one wire when the tree rule
    // applies.
    wire(s.graph, a->node(), b->node());
    wire(s.graph, b->node(), c->node());
    // Turns a channel's centre, relative to its node, into the canvas position the tool works
    // with.
    auto centre = [](const CNodeChannel* ch) { return ch->rect().centre() + ch->node()->position(); };
    // One attempted connection: the wire stays attached at fixed while the pointer is over onto.
    // With a null message the refusal must be silent and leave the cursor alone too.
    struct Case {
        const char* what;
        CNodeChannel* fixed;
        CNodeChannel* onto;
        const char* message;  // null: none
        bool accepted;
        bool tree = false;
    };
    const Case cases[] = {
        {"output onto output", a->node()->output_channel(0), d->node()->output_channel(0), "scenegraph/NoOutToOut", false},
        {"input onto input", b->node()->input_channel(0), c->node()->input_channel(0), "scenegraph/NoInToIn", false},
        {"same node", b->node()->output_channel(0), b->node()->input_channel(0), nullptr, false},
        {"loop", c->node()->output_channel(0), b->node()->input_channel(0), "scenegraph/NoLoops", false},
        // A tree graph gives each output one wire.
        {"second output wire", a->node()->output_channel(0), c->node()->input_channel(0), "scenegraph/NotATree", false,
         true},
    };
    for (const Case& k : cases) {
        // Status and cursor are reset for each case, so a result left by the previous one cannot
        // pass for this one's. State 7 has no cursor name and serves as a marker that the drag did
        // not touch the cursor.
        s.manager.set_pending_status(QORMessage(nullptr));
        s.tool.set_cursor_state(7);
        // The last case leaves this on for the drags after the loop. The allowed connection below
        // still fits a tree, since d's output has no wire yet.
        s.graph.set_single_output_connection(k.tree);
        ConnectionDrag drag(&s.manager, k.fixed, centre(k.fixed), centre(k.fixed), nullptr);
        // The drag takes the pointer from the tool, so the origin and the pointer must both be set
        // before drag() is called.
        s.tool.set_drag_origin(centre(k.fixed));
        s.tool.track_pointer(centre(k.onto));
        drag.drag(s.tool);
        EXPECT_EQ(drag.accepted(), k.accepted) << k.what;
        if (k.message) {
            EXPECT_EQ(std::string(s.manager.pending_status().text.c_str()), std::string(QORMessage(k.message).text.c_str()))
                << k.what;
            // State 4 is the one whose cursor is IDC_SELCHAN_SNAP_NOK in the cursor table tested
            // above.
            EXPECT_EQ(s.tool.cursor_state(), 4) << k.what;
        } else {
            EXPECT_TRUE(s.manager.pending_status().is_empty()) << k.what;
            EXPECT_EQ(s.tool.cursor_state(), 7) << k.what;
        }
    }
    // An allowed target snaps the wire's end to the slot's attach point.
    NodeGlyph* e = s.add<TestFilter>("e", {300, 80});
    CNodeChannel* from = d->node()->output_channel(0);
    CNodeChannel* to = e->node()->input_channel(0);
    ConnectionDrag ok(&s.manager, from, centre(from), centre(from), nullptr);
    s.tool.set_drag_origin(centre(from));
    // Aimed a little off the centre: the pointer need not hit the slot exactly for the wire to be
    // accepted.
    s.tool.track_pointer(centre(to) + Vector2(3, 1));
    ok.drag(s.tool);
    ASSERT_TRUE(ok.accepted());
    EXPECT_EQ(ok.target_channel(), to);
    // wire_end() is relative to the node, so the node's position is added before comparing it with
    // the drag's end, which is in canvas coordinates.
    const Vector2 snapped = to->wire_end(ok.target_slot(), true) + e->node()->position();
    EXPECT_EQ(ok.end().x, snapped.x);
    EXPECT_EQ(ok.end().y, snapped.y);
    // A universal receiver is fed by its transmitter: its input never snaps.
    NodeGlyph* r = s.add<sgtest::CNodeUniversalReceiver>("r", {400, 80});
    CNodeChannel* rin = r->node()->input_channel(0);
    ConnectionDrag fed(&s.manager, rin, centre(rin), centre(rin), nullptr);
    s.tool.set_drag_origin(centre(rin));
    s.tool.track_pointer(centre(from));
    fed.drag(s.tool);
    // Seeing a target and accepting it are separate answers: the output under the pointer is
    // noticed but refused, and the wire's end stays at the pointer.
    EXPECT_TRUE(fed.target_seen());
    EXPECT_FALSE(fed.accepted());
    EXPECT_EQ(fed.end().x, centre(from).x);
    // In the overview the wire does not follow the pointer.
    s.manager.level = 3;
    ConnectionDrag still(&s.manager, from, centre(from), centre(from), nullptr);
    still.drag(s.tool);
    EXPECT_EQ(still.end().x, centre(from).x);
    // Holding the wire still does not end the drag; it goes on without an accepted target.
    EXPECT_TRUE(still.dragging());
    EXPECT_FALSE(still.accepted());
}

namespace {

// Fixture for the view level tests: a 400 by 300 canvas with its own graph and manager. The
// manager is declared last because it takes the addresses of the other two, which must be
// constructed before it.
struct Levels : ::testing::Test {
    Levels() {
        testsupport::register_test_data_types();
        canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(400, 300)));
        canvas.set_manager(&manager);
    }
    // Runs before any member is destroyed, so the glyphs leave the canvas while the manager and
    // graph they were made with still exist. Left to the members' destructors, the manager would
    // go first.
    ~Levels() override { canvas.clear_graphics(); }
    CNodeGraph graph;
    NodeGraphCanvas canvas;
    SceneGraphGlyphManager manager{&graph, &canvas};
    // Adds a node to the graph and its glyph to the canvas. The position is set before the glyph
    // is made, so the glyph is built for a node already in place.
    NodeGlyph* add(Vector2 p) {
        CNode* n = testsupport::add<testsupport::TestFilter>(graph, "n");
        n->set_position(p);
        NodeGlyph* g = make_node_glyph(QORString(n->class_name()), n, &manager);
        canvas.add_graphic(g);
        return g;
    }
};

}  // namespace

TEST_F(Levels, SteppingStopsAtTheEnds) {
    EXPECT_EQ(canvas.inq_view_level(0), 1);
    // Negative arguments are steps: -1 goes one level further out and stops at 3, while -2 goes
    // back in and stops at 1. A positive argument names the level itself, as the jump from 3 to 1
    // below shows.
    EXPECT_EQ(canvas.set_level(-2), 1);
    EXPECT_EQ(canvas.set_level(-1), 2);
    EXPECT_DOUBLE_EQ(canvas.inq_scale(), 0.5);
    EXPECT_EQ(canvas.set_level(-1), 3);
    EXPECT_EQ(canvas.set_level(-1), 3);
    EXPECT_EQ(ViewLevelGlyph::last_level(), 3);
    EXPECT_EQ(canvas.set_level(1), 1);
    EXPECT_DOUBLE_EQ(canvas.inq_scale(), 1.0);
}

TEST_F(Levels, TheOverviewDoesNotPanAndIsCappedAtHalfSize) {
    // A small graph far from the world origin is shown at half size, centred.
    NodeGlyph* g = add({5000, 3000});
    canvas.set_level(3);
    EXPECT_DOUBLE_EQ(canvas.inq_scale(), 0.5);
    const QORRectangle view = canvas.inq_world_rect();
    EXPECT_NEAR(view.centre().x, g->bounds().centre().x, 1e-6);
    EXPECT_NEAR(view.centre().y, g->bounds().centre().y, 1e-6);
    const Vector2 o = canvas.inq_origin();
    // At level 3 the call is ignored altogether; the origin is read back unchanged, not moved by
    // some smaller amount.
    canvas.set_origin(o.x + 100, o.y);
    EXPECT_EQ(canvas.inq_origin().x, o.x);
}

TEST_F(Levels, PanningAtFullSizeMovesTheCommonCentre) {
    const Vector2 o = canvas.inq_origin();
    canvas.set_origin(o.x + 100, o.y + 40);
    // The round trip is the real check: returning to level 1 places the view by the centre the
    // levels share, so a pan that moved only the origin would be lost here.
    canvas.set_level(2);
    canvas.set_level(1);
    EXPECT_DOUBLE_EQ(canvas.inq_origin().x, o.x + 100);
    EXPECT_DOUBLE_EQ(canvas.inq_origin().y, o.y + 40);
}

TEST_F(Levels, EnlargingAtFullSizeKeepsTheTopEdge) {
    const double top = canvas.inq_world_rect().max_y();
    // Growing from 300 to 420 about a fixed centre would shift the top edge by 60 at full size.
    // The edge has to hold at once, and again after the trip through level 2, which places the
    // view anew.
    canvas.set_device_rect(QORRectangle(Vector2(0, 0), Vector2(400, 420)));
    EXPECT_DOUBLE_EQ(canvas.inq_world_rect().max_y(), top);
    canvas.set_level(2);
    canvas.set_level(1);
    EXPECT_DOUBLE_EQ(canvas.inq_world_rect().max_y(), top);
}

TEST_F(Levels, OutlinesAnswerPressesInTheOverviewOnly) {
    add({0, 0});
    ViewLevelGlyph& v = *canvas.view_level_glyph();
    canvas.set_level(2);
    const QORRectangle outline = v.outlines()[0];
    GraphicEvent e;
    e.kind = GraphicEvent::kButtonDown;
    // A point on the outline's high-x edge; the outline is relative to the glyph's centre, which
    // is therefore added. The same event is sent at levels 2 and 3, so only the level can change
    // the answer.
    e.position = v.centre() + Vector2(outline.max_x(), 0);
    EXPECT_EQ(v.mouse_down(e), 0);
    canvas.set_level(3);
    EXPECT_EQ(v.mouse_down(e), 10);
    e.position = v.centre();
    // The centre lies inside the outline but not on its edge, so even in the overview the press is
    // not taken.
    EXPECT_EQ(v.mouse_down(e), 0);
}
