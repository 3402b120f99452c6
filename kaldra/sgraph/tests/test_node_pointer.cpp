/*
 * Drives the pointer handling of the node graph: what a press hits, and what a click or a drag
 * then does to channels, wires, nodes and boxes. Points are worked out in world coordinates from
 * the node's position and its channel, wire end or resize handle. Some checks send a button press
 * straight to the node glyphs; the others go through the select tool as press, drag and release.
 * Results are read from the graph, and from the history, where one gesture should file one step or
 * none.
 */
#include <gtest/gtest.h>

#include <string>

#include "CNodeChannel.h"
#include "ConnectionGlyph.h"
#include "DisplayGrid.h"
#include "NodeGraphCanvas.h"
#include "QORMessage.h"
#include "Settings.h"
#include "SgraphTestSupport.h"

using namespace testsupport;
using sgtest::Edited;

namespace {

// Nodes far enough apart that a press on one's channel finds no other.
struct Pointer : Edited {
    // The middle of a channel in world coordinates.
    static Vector2 channel_point(const CNode* n, bool input, int i = 0) {
        // A channel's rectangle is relative to its node, so the node's position is added to reach
        // world coordinates.
        const CNodeChannel* c = input ? n->input_channel(i) : n->output_channel(i);
        return c->rect().centre() + n->position();
    }
    std::string undo_text() const {
        QORMessage m(nullptr);
        return history.can_undo(&m) ? std::string(m.text.c_str()) : std::string();
    }
    static std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }
    CNodeConnection* wired(CNode* a, CNode* b, int input = 0) {
        CNodeConnection* c = wire(graph, a, b, input);
        manager.add_wire_glyph(c);
        return c;
    }
    // Offers a button press to the node glyphs in display order and stops at the first non-zero
    // code; 0 comes back when no glyph gives one. Wires and other graphics are skipped, so this
    // tells what the nodes make of a press, not what the whole canvas would do. No release
    // follows.
    int press_code(const Vector2& at) {
        GraphicEvent e = event(GraphicEvent::kButtonDown, at);
        int code = 0;
        for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr && code == 0; d = d->next())
            if (auto* g = dynamic_cast<NodeGlyph*>(d)) code = g->mouse_down(e);
        return code;
    }
};

}  // namespace

TEST(NodePointer, PressCodesSayWhatWasHit) {
    Pointer s;
    NodeGlyph* a = s.add<TestFilter>("a", {0, 0});
    EXPECT_EQ(s.press_code(Pointer::channel_point(a->node(), false)), NodeGlyph::kPressChannel);
    EXPECT_EQ(s.press_code(Pointer::channel_point(a->node(), true)), NodeGlyph::kPressChannel);
    EXPECT_EQ(s.press_code({0, 0}), NodeGlyph::kPressBox);
    EXPECT_EQ(s.press_code({300, 300}), NodeGlyph::kPressMissed);

    // A receiver's inputs never start a wire; nor does a connected output of a tree.
    NodeGlyph* r = s.add<sgtest::CNodeUniversalReceiver>("r", {0, 200});
    EXPECT_NE(s.press_code(Pointer::channel_point(r->node(), true)), NodeGlyph::kPressChannel);
    NodeGlyph* b = s.add<TestFilter>("b", {200, 0});
    s.wired(a->node(), b->node());
    // With single output connections the graph is a tree: a's output already feeds b, so a press
    // there may not start a second wire. The setting is cleared afterwards, and the same output
    // can start one again.
    s.graph.set_single_output_connection(true);
    EXPECT_NE(s.press_code(Pointer::channel_point(a->node(), false)), NodeGlyph::kPressChannel);
    s.graph.set_single_output_connection(false);
    // Off the end of its one wire, which sits in the middle of the channel.
    EXPECT_EQ(s.press_code(Pointer::channel_point(a->node(), false) + Vector2(10, 0)), NodeGlyph::kPressChannel);
    // A read-only graph starts nothing.
    s.manager.locked = true;
    EXPECT_NE(s.press_code(Pointer::channel_point(a->node(), false)), NodeGlyph::kPressChannel);
}

TEST(NodePointer, AWireDraggedFromAnOutputToAnInputIsOneUndoStep) {
    Pointer s;
    NodeGlyph* a = s.add<TestSource>("a", {0, 0});
    NodeGlyph* b = s.add<TestFilter>("b", {0, 150});
    s.drag(Pointer::channel_point(a->node(), false), Pointer::channel_point(b->node(), true));
    // Asserted before connection(0) is read, which needs a wire to be there.
    ASSERT_EQ(b->node()->input_channel(0)->connection_count(), 1);
    EXPECT_EQ(b->node()->input_channel(0)->connection(0)->source()->node(), a->node());
    EXPECT_NE(s.undo_text().find(Pointer::text_of("scenegraph/UndoMakeConnection")), std::string::npos) << s.undo_text();
    // The drag object lives only for the gesture and has to be gone after the release.
    EXPECT_EQ(a->connection_drag(), nullptr);
    // Undoing also frees the input, so the reverse drag below starts from the same unwired state.
    s.history.undo();
    EXPECT_EQ(b->node()->input_channel(0)->connection_count(), 0);

    // From the input to the output: the same wire, output first.
    s.drag(Pointer::channel_point(b->node(), true), Pointer::channel_point(a->node(), false));
    ASSERT_EQ(b->node()->input_channel(0)->connection_count(), 1);
    EXPECT_EQ(b->node()->input_channel(0)->connection(0)->source()->node(), a->node());
    // Nodes pressed on a channel are neither selected nor moved.
    EXPECT_FALSE(a->is_selected());
    EXPECT_EQ(a->node()->position().y, 0);
}

TEST(NodePointer, AClickOnAChannelTogglesItsMarkAndMakesNoWire) {
    Pointer s;
    NodeGlyph* a = s.add<TestFilter>("a", {0, 0});
    NodeGlyph* b = s.add<TestFilter>("b", {200, 0});
    CNodeChannel* ao = a->node()->output_channel(0);
    CNodeChannel* bo = b->node()->output_channel(0);
    const Vector2 pa = Pointer::channel_point(a->node(), false);
    s.click(pa);
    EXPECT_TRUE(ao->marked());
    s.click(pa);
    EXPECT_TRUE(ao->marked());  // an already marked channel stays marked
    // A newly marked channel is the only marked one.
    s.click(Pointer::channel_point(b->node(), false));
    EXPECT_TRUE(bo->marked());
    EXPECT_FALSE(ao->marked());
    // With the extend modifier the mark is inverted, others kept.
    s.click(pa, SceneGraphSelectTool::kFirst);
    EXPECT_TRUE(ao->marked());
    EXPECT_TRUE(bo->marked());
    // The second modified click on a marked channel takes the mark off, where a plain click would
    // leave it on.
    s.click(pa, SceneGraphSelectTool::kFirst);
    EXPECT_FALSE(ao->marked());
    // A movement within the channel tolerance is still a click.
    s.drag(pa, pa + Vector2(6, 0));
    // The channel was unmarked just before, so the mark can only come from this short drag being
    // taken as a click.
    EXPECT_TRUE(ao->marked());
    EXPECT_EQ(ao->connection_count(), 0);
    // Marks are not recorded: the clicks above leave the history empty.
    EXPECT_EQ(s.history.count(), 0);
}

TEST(NodePointer, ANodeDroppedOnAWireIsSplicedInUnlessTheRulesForbidIt) {
    struct Case {
        const char* what;
        bool connected;   // the dropped node already has a wire
        bool receiver;    // the wire runs into a universal receiver
        bool inserted;
    };
    // The wire runs from a at the origin to t at (0, 240), with n waiting off to the side at (200,
    // 120). A refused drop must leave n without a's wire: once because n is already wired to x,
    // once because the wire ends in a receiver.
    const Case cases[] = {
        {"a free node", false, false, true},
        {"a node with a wire", true, false, false},
        {"a wire into a receiver", false, true, false},
    };
    for (const Case& c : cases) {
        Pointer s;
        NodeGlyph* a = s.add<TestSource>("a", {0, 0});
        NodeGlyph* t = c.receiver ? s.add<sgtest::CNodeUniversalReceiver>("t", {0, 240})
                                  : s.add<TestFilter>("t", {0, 240});
        NodeGlyph* n = s.add<TestFilter>("n", {200, 120});
        CNodeConnection* w = s.wired(a->node(), t->node());
        if (c.connected) s.wired(n->node(), s.add<TestFilter>("x", {400, 300})->node());
        auto* wire = static_cast<ConnectionGlyph*>(static_cast<DisplayGraphic*>(w->graph_glyph()));
        // Halfway between the wire's two ends, so that the node is dropped on the wire and away
        // from both of its channels.
        const Vector2 middle = (wire->source_end() + wire->target_end()) * 0.5;
        s.drag({200, 120}, middle);
        // The count is tested first so that connection(0) is read only when the input has a wire.
        const bool spliced = n->node()->input_channel(0)->connection_count() == 1 &&
                             n->node()->input_channel(0)->connection(0)->source()->node() == a->node();
        EXPECT_EQ(spliced, c.inserted) << c.what;
        if (!c.inserted) continue;
        // The old wire from a to t has become two, a to n and n to t.
        EXPECT_EQ(t->node()->input_channel(0)->connection(0)->source()->node(), n->node());
        EXPECT_NE(s.undo_text().find(Pointer::text_of("scenegraph/UndoInsertNode")), std::string::npos);
        // The move and the splice are one step: a single undo restores the wire from a to t, frees
        // n's input and puts n back at x = 200.
        s.history.undo();
        EXPECT_EQ(t->node()->input_channel(0)->connection(0)->source()->node(), a->node());
        EXPECT_EQ(n->node()->input_channel(0)->connection_count(), 0);
        EXPECT_EQ(n->node()->position().x, 200);
    }
}

TEST(NodePointer, ANodeDroppedWhereItWasFilesNoMove) {
    Pointer s;
    NodeGlyph* a = s.add<TestFilter>("a", {0, 0});
    s.drag({0, 0}, {40, 0});
    s.drag({40, 0}, {40, 0});
    const int steps = s.history.count();
    s.drag({40, 0}, {100, 0});
    s.drag({100, 0}, {40, 0});
    // Two drags that cancel each other are still two moves, because each one ended away from where
    // it began.
    EXPECT_EQ(s.history.count(), steps + 2);
    const int before = s.history.count();
    // Out and back within one drag: the node ends where it began.
    GraphicEvent p = s.event(GraphicEvent::kButtonDown, {40, 0});
    s.tool.press(p);
    GraphicEvent d = s.event(GraphicEvent::kDrag, {140, 0});
    s.tool.drag(d);
    d.position = {40, 0};
    s.tool.drag(d);
    GraphicEvent r = s.event(GraphicEvent::kButtonUp, {40, 0});
    s.tool.release(r);
    // Whether a step is filed depends on where the node ends, not on the movement in between.
    EXPECT_EQ(s.history.count(), before);
    EXPECT_EQ(a->node()->position().x, 40);
}

TEST(NodePointer, AResizedBoxIsOneStepThatUndoTakesBack) {
    Pointer s;
    NodeGlyph* a = s.add<TestFilter>("a", {0, 0});
    NodeGlyphBody* body = a->body();
    const double extent = body->x_extent();
    // The handle's position is relative to the node, like a channel's rectangle.
    const Vector2 handle = body->resize_handle_position() + a->position();
    ASSERT_EQ(s.press_code(handle), NodeGlyph::kPressResize);
    // The check above sent a press with no release, so the resize mode is set to 0 before the real
    // drag begins.
    body->set_resize_mode(0);
    s.drag(handle, handle - Vector2(40, 0));
    // Moving the handle 40 units to the left widens the box.
    EXPECT_GT(body->x_extent(), extent);
    EXPECT_NE(s.undo_text().find(Pointer::text_of("scenegraph/UndoResizeNode")), std::string::npos) << s.undo_text();
    s.history.undo();
    EXPECT_EQ(body->x_extent(), extent);
}

TEST(NodePointer, APressOnAWireEndAtAChannelIsLeftToTheWire) {
    Pointer s;
    NodeGlyph* a = s.add<TestSource>("a", {0, 0});
    NodeGlyph* b = s.add<TestFilter>("b", {0, 150});
    s.wired(a->node(), b->node());
    const CNodeChannel* in = b->node()->input_channel(0);
    // The wire's end is also given relative to the node, so its position is added.
    const Vector2 end = in->wire_end(0, false) + b->node()->position();
    // The node glyph declines the press although it falls on a channel; otherwise it would start a
    // new wire, and the existing one could not be picked up by its end.
    EXPECT_EQ(s.press_code(end), NodeGlyph::kPressMissed);
    // Pressed and dragged there, the wire's end comes off the input.
    s.drag(end, {300, 300});
    EXPECT_EQ(in->connection_count(), 0);
}

TEST(NodePointer, MovingANodeShowsItsPathInNestedGraphsWhenItHasOne) {
    // A node inside nested graphs, and one of the top graph.
    struct Nested : TestFilter {
        QORString path() const override { return QORString("macro 1/macro 2"); }
    };
    Pointer s;
    auto* inner = new Nested;
    inner->label = "inner";
    inner->create_channels();
    s.graph.add_node(inner);
    NodeGlyph* g = make_node_glyph(QORString(inner->class_name()), inner, &s.manager);
    s.canvas.add_graphic(g);
    NodeGlyph* top = s.add<TestFilter>("top", {200, 0});
    // The path replaces the node's tip in the status line for the drag.
    struct Case {
        const char* what;
        NodeGlyph* glyph;
        std::string path;
    };
    const Case cases[] = {
        {"a nested node", g, QORMessage("scenegraph/Path", QORString("macro 1/macro 2")).text.c_str()},
        {"a node of the top graph", top, ""},
    };
    for (const Case& c : cases) {
        // Clears the status line so that text left by the previous case cannot satisfy the check.
        s.manager.show_status(MessageText());
        const Vector2 at = c.glyph->node()->position();
        GraphicEvent p = s.event(GraphicEvent::kButtonDown, at);
        // Taken before the press, as the text a node without a path should show during its drag.
        const std::string tip = c.glyph->tooltip(p).text.c_str();
        s.tool.press(p);
        GraphicEvent d = s.event(GraphicEvent::kDrag, at + Vector2(16, 16));
        s.tool.drag(d);
        // Read while the button is still down, since the path is shown for the duration of the
        // drag.
        EXPECT_EQ(std::string(s.manager.status().text.c_str()), c.path.empty() ? tip : c.path) << c.what;
        GraphicEvent r = s.event(GraphicEvent::kButtonUp, at + Vector2(16, 16));
        s.tool.release(r);
    }
    // Confirms that the gesture really moved the node, so the status text was checked during a
    // true move.
    EXPECT_NE(g->node()->position().x, 0.0);
}
