// The scene-graph window's toolkit: its tools by id and toolbar, its keys,
// the break-connection tool and auto layout as undo steps of the window.
#include <gtest/gtest.h>

#include "BreakConnectionTool.h"
#include "DragRecord.h"
#include "FakeDragService.h"
#include "NodeDropPayload.h"
#include "QORDropTarget.h"
#include "SceneGraphDropTarget.h"
#include "ConnectionGlyph.h"
#include "GraphicKeyEvent.h"
#include "SceneGraphHost.h"
#include "SceneGraphSelectTool.h"
#include "SceneGraphToolkit.h"
#include "ShownWindow.h"
#include "ViewFrameTool.h"
#include "ViewLevelGlyph.h"

namespace {

// A host whose graph the test makes read-only.
struct LockedHost : SceneGraphHost {
    // Neither a scene nor a sheet is needed here, since only the answer about editing is changed.
    LockedHost() : SceneGraphHost(nullptr, nullptr) {}
    bool graph_is_editable() const override { return editable; }
    bool editable = false;
};

// Each test builds its graph first and then attaches it, because glyphs and wire positions exist
// only while the graph is on the window. Presses, drags and keys go through the toolkit, so its
// choice of tool is tested along with the tool itself.
struct Toolkit : ShownWindow {
    // src -> f -> out, and src -> out's second input.
    void three() {
        // The node f stands off to the side at x = 120, which keeps its two wires away from the
        // direct one from src to out. A press on the middle of one wire can then hit that wire
        // alone.
        src = node<TestSource>("src", {0, 0});
        f = node<TestFilter>("f", {120, 100});
        out = node<TestMix>("out", {0, 200});
        wire(graph, src, f);
        wire(graph, f, out, 0);
        wire(graph, src, out, 1);
        graph.set_output_node(out);
    }
    // Builds a left-button event in the graph's own coordinates; the canvas is filled in because
    // the tools get no other word of where the event happened.
    GraphicEvent event(int kind, Vector2 at, int modifiers = 0) {
        GraphicEvent e;
        e.kind = kind;
        e.button = GraphicEvent::kLeft;
        e.position = at;
        e.modifiers = modifiers;
        e.canvas = &window->canvas_view();
        return e;
    }
    // A press, a drag through the middle and a release, through the toolkit.
    void drag(Vector2 from, Vector2 to, int modifiers = 0) {
        // The drag comes in two steps, halfway and then the end, so a tool sees movement before it
        // sees the final point. With from equal to to, the whole sequence is a press and release
        // on one spot.
        SceneGraphToolkit& t = window->toolkit();
        GraphicEvent p = event(GraphicEvent::kButtonDown, from, modifiers);
        t.button_down(p);
        GraphicEvent d = event(GraphicEvent::kDrag, (from + to) * 0.5, modifiers);
        t.drag(d);
        d.position = to;
        t.drag(d);
        GraphicEvent r = event(GraphicEvent::kButtonUp, to, modifiers);
        t.button_up(r);
    }
    bool key(int code) {
        GraphicKeyEvent e;
        e.kind = GraphicKeyEvent::kKeyDown;
        e.key_code = code;
        e.canvas = &window->canvas_view();
        return window->toolkit().handle_key(e);
    }
    int wires() const { return glyphs_of_kind(ConnectionGlyph::static_kind_id()); }
    // Needs an attached graph and a wire on that input, since the glyph is followed without a
    // check. The point is halfway between the wire's ends: ends at (0, 0) and (120, 100) give (60,
    // 50).
    Vector2 wire_middle(const CNode* n, int input = 0) const {
        const auto* g = static_cast<ConnectionGlyph*>(
            static_cast<DisplayGraphic*>(n->input_channel(input)->connection(0)->graph_glyph()));
        return (g->source_end() + g->target_end()) * 0.5;
    }
    CNode* src = nullptr;
    CNode* f = nullptr;
    CNode* out = nullptr;
};

}  // namespace

TEST_F(Toolkit, ToolsByIdAndTheKeyTableOfAnEditableOrReadOnlyGraph) {
    three();
    window->set_graph(nullptr, &graph);
    SceneGraphToolkit& t = window->toolkit();
    EXPECT_EQ(t.current_tool_id(), 200);
    EXPECT_NE(window->select_tool(), nullptr);
    struct Case {
        int id;
        int tool_id;
    };
    // The select tool comes last, so the checks that follow start from the tool the window began
    // with.
    for (Case c : {Case{210, 210}, Case{123, 123}, Case{200, 200}}) {
        ASSERT_TRUE(t.select_tool(c.id)) << c.id;
        auto* tool = dynamic_cast<GraphicTool*>(t.tool());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->inq_tool_id(), c.tool_id);
    }
    ASSERT_EQ(t.key_table().size(), 3u);
    EXPECT_EQ(t.key_table()[0].command_id, 50052);
    EXPECT_EQ(t.key_table()[1].command_id, 50051);
    // The command from the second table entry has the same effect as choosing tool 210.
    EXPECT_TRUE(t.handle_command(50051));
    EXPECT_NE(dynamic_cast<BreakConnectionTool*>(t.tool()), nullptr);

    // In the overview the pan tool drags the view frame.
    window->set_view_level(3);
    // The same id 123 gives a different tool here, because the view level at the moment of
    // choosing decides which one is made.
    ASSERT_TRUE(t.select_tool(123));
    EXPECT_NE(dynamic_cast<ViewFrameTool*>(t.tool()), nullptr);
    window->set_view_level(1);

    // A read-only graph: the other table, the break tool disabled and not made.
    LockedHost host;
    // Attaching the same graph again with another host is enough to swap the key table; the
    // toolkit itself stays the same object.
    window->set_graph(&host, &graph);
    EXPECT_TRUE(t.read_only_table());
    ASSERT_EQ(t.key_table().size(), 3u);
    EXPECT_EQ(t.key_table()[0].command_id, 50050);
    EXPECT_EQ(t.key_table()[2].command_id, 50010);
    EXPECT_FALSE(t.key_table()[2].enabled);
    EXPECT_FALSE(t.select_tool(210));
    // The disabled command still counts as handled, so true does not mean that a tool was made;
    // the check on the current tool tells the two apart.
    EXPECT_TRUE(t.handle_command(50010));
    EXPECT_EQ(dynamic_cast<BreakConnectionTool*>(t.tool()), nullptr);
    // The host is local to the test while the window belongs to the fixture and outlives it, so
    // the graph is detached before the host goes.
    window->detach_graph();
}

TEST_F(Toolkit, AnAltPressDragsTheNodeUnderItOutUnlessTheGraphIsReadOnly) {
    three();
    window->set_graph(nullptr, &graph);
    SceneGraphToolkit& t = window->toolkit();
    EXPECT_EQ(t.drag_cursor(), SceneGraphToolkit::kPan);
    FakeDragRunner runner;
    // The fake runner takes the place of a real drag, so a press returns at once and leaves a
    // record of what was offered.
    t.set_drag_runner(&runner);
    // The record is emptied first, so the result counts the drags of this press alone.
    auto press = [&](Vector2 at, int modifiers) {
        runner.runs.clear();
        GraphicEvent p = event(GraphicEvent::kButtonDown, at, modifiers);
        t.button_down(p);
        GraphicEvent r = event(GraphicEvent::kButtonUp, at, modifiers);
        t.button_up(r);
        return runner.runs.size();
    };
    struct Case {
        const char* what;
        Vector2 at;
        int modifiers;
        std::size_t drags;
    };
    // The one press that starts a drag must stay last: the checks after the loop read the run it
    // leaves behind.
    const Case cases[] = {
        {"a plain press on a node", f->position(), 0, 0},
        {"the right Alt key", f->position(), 8, 0},
        {"left Alt on an empty spot", {400, -300}, 4, 0},
        {"left Alt on a node", f->position(), 4, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(press(c.at, c.modifiers), c.drags) << c.what;
    ASSERT_EQ(runner.runs.size(), 1u);
    // These are references into the runner's record, and the next press clears it, so they are
    // used up before the read-only part.
    const auto& [formats, allowed] = runner.runs[0];
    EXPECT_EQ(allowed, kDropCopy | kDropMove | kDropLink);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].first, node_drag_format(kParamNodeFormat));
    // The record names the node; the payload only the drag.
    const unsigned char* type = nullptr;
    int length = 0;
    // The field comes back as a pointer and a length, so the text is built from both and does not
    // count on a closing zero.
    ASSERT_TRUE(DragRecord::instance().get_field(QORString(DragRecord::kNodeType), type, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(type), length), "TestFilter");
    EXPECT_EQ(graph.nodes().count(), 3);
    // Dropped on a scene-graph window, the node's class lands there.
    FakeDragData data;
    // The very bytes offered by the drag are handed to the drop, which proves that both sides
    // agree on the format: three nodes become four.
    data.formats[formats[0].first] = formats[0].second;
    EXPECT_TRUE(window->drop_target().system_target().drop(data, kDropCopy, 100, 100));
    EXPECT_EQ(graph.nodes().count(), 4);
    EXPECT_TRUE(alerts.texts.empty());

    // A read-only graph gives nothing away: the press is ignored.
    LockedHost host;
    window->set_graph(&host, &graph);
    EXPECT_EQ(press(f->position(), 4), 0u);
    window->detach_graph();
}

TEST_F(Toolkit, KeysStepViewLevelsAndDeleteOnlyOnAnEditableGraph) {
    three();
    window->set_graph(nullptr, &graph);
    NodeGraphCanvas& c = window->canvas_view();
    // The level changes although the key is reported as not handled, so the level itself has to be
    // checked. From level 1 the three presses give 2, 3 and 3 again, as 3 is the last; two presses
    // inwards lead back to 1.
    EXPECT_FALSE(key(SceneGraphToolkit::kLevelOut));
    EXPECT_EQ(c.inq_view_level(0), 2);
    key(SceneGraphToolkit::kLevelOut);
    key(SceneGraphToolkit::kLevelOut);
    EXPECT_EQ(c.inq_view_level(0), 3);
    key(SceneGraphToolkit::kLevelIn);
    EXPECT_EQ(c.inq_view_level(0), 2);
    key(SceneGraphToolkit::kLevelIn);

    // Delete works on the selection, so without this line the key would find nothing to remove.
    static_cast<NodeGlyph*>(f->graph_glyph())->set_selected(true);
    key(SceneGraphToolkit::kDelete);
    EXPECT_NE(undo_text().find(text_of("scenegraph/UndoDelete")), std::string::npos) << undo_text();
    EXPECT_EQ(graph.nodes().count(), 2);
    history.undo();
    EXPECT_EQ(graph.nodes().count(), 3);
    // The undo brings back the same node object, so f stays valid, and the node is shown again.
    EXPECT_NE(f->graph_glyph(), nullptr);

    // Read-only: the view keys still work, the delete keys are refused.
    LockedHost host;
    window->set_graph(&host, &graph);
    // Selected again on purpose: with an empty selection the count would stay at three even if the
    // keys were not refused.
    static_cast<NodeGlyph*>(f->graph_glyph())->set_selected(true);
    for (int code : {SceneGraphToolkit::kDelete, SceneGraphToolkit::kBackspace}) key(code);
    EXPECT_EQ(graph.nodes().count(), 3);
    key(SceneGraphToolkit::kLevelOut);
    EXPECT_EQ(c.inq_view_level(0), 2);
    // Re-attaching makes the glyphs again from the graph.
    key(SceneGraphToolkit::kReattach);
    // Three and not six: the old glyphs have to leave before the new ones are made.
    EXPECT_EQ(glyphs_of_kind(NodeGlyph::static_kind_id()), 3);
    window->detach_graph();
}

TEST_F(Toolkit, TheBreakToolBreaksTheWireUnderThePressOrEveryWireOfABand) {
    three();
    window->set_graph(nullptr, &graph);
    show();
    ASSERT_EQ(wires(), 3);
    ASSERT_TRUE(window->toolkit().select_tool(210));
    // A press on a wire and its release break that wire alone.
    const Vector2 m = wire_middle(f);
    drag(m, m);
    EXPECT_EQ(f->input_channel(0)->connection_count(), 0);
    EXPECT_EQ(wires(), 2);
    EXPECT_NE(undo_text().find(text_of("scenegraph/UndoBreakConnection")), std::string::npos) << undo_text();
    history.undo();
    EXPECT_EQ(wires(), 3);

    // A band over all the wires breaks them all, one step.
    drag({-300, -100}, {300, 300});
    EXPECT_EQ(wires(), 0);
    history.undo();
    EXPECT_EQ(wires(), 3);
    window->detach_graph();
}

TEST_F(Toolkit, AWireOnAMacroBoundaryBreaksOnlyAfterOk) {
    three();
    // The flag on f's input, with none set on src, puts the wire from src to f across a macro
    // boundary.
    f->input_channel(0)->set_flagged(true);
    window->set_graph(nullptr, &graph);
    show();
    ASSERT_TRUE(window->toolkit().select_tool(210));
    const Vector2 m = wire_middle(f);
    // After Cancel the wire must be left where it was, which is why the same point can be pressed
    // again for the second answer.
    alerts.answer = 0;  // Cancel
    drag(m, m);
    EXPECT_EQ(f->input_channel(0)->connection_count(), 1);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text_of("scenegraph/SplitMacro"));
    alerts.answer = 1;
    drag(m, m);
    EXPECT_EQ(f->input_channel(0)->connection_count(), 0);
    window->detach_graph();
}

TEST_F(Toolkit, LayoutNowIsOneUndoStep) {
    three();
    window->set_graph(nullptr, &graph);
    show();
    // Copies are kept, since the layout and the undo both change the node's position in place.
    const Vector2 f_at = f->position();
    ASSERT_TRUE(window->layout_now());
    EXPECT_NE(undo_text().find(text_of("scenegraph/UndoAutoLayout")), std::string::npos) << undo_text();
    // The layout puts a node at a smaller y than the one it feeds.
    EXPECT_LT(f->position().y, out->position().y);
    const Vector2 laid = f->position();
    history.undo();
    EXPECT_EQ(f->position().x, f_at.x);
    EXPECT_EQ(f->position().y, f_at.y);
    history.redo();
    EXPECT_EQ(f->position().y, laid.y);

    window->detach_graph();
}
