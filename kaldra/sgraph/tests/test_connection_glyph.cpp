/*
 * Checks the glyph that shows a wire between two nodes: its colours and end points, the style it
 * takes from the state of the nodes, its answers to presses, and the dragging of an end.
 * Wired::join() makes a connection together with its glyph, and Wired::draw() returns the painter
 * calls of one drawing as text. The tests then change node state or send events, and compare the
 * glyph, the channels and the undo history with what is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ConnectionGlyph.h"
#include "RecordingPainter.h"
#include "SgraphTestSupport.h"

using namespace testsupport;
using sgtest::Edited;

namespace {

struct Wired : Edited {
    // a feeds b; the wire's glyph goes on the canvas after the nodes.
    // A point on the wire just off its target end, clear of the node's channels.
    static Vector2 near_target(const ConnectionGlyph* g) {
        // Goes 14 units from the target end towards the source end. The two ends must differ,
        // since the offset is divided by their distance.
        const Vector2 d = g->source_end() - g->target_end();
        return g->target_end() + d * (14.0 / d.length());
    }
    // The glyph goes onto the canvas, and the returned pointer is for use while it stays there:
    // removing it from the canvas destroys it.
    ConnectionGlyph* join(NodeGlyph* from, NodeGlyph* to, int input = 0) {
        CNodeConnection* c = wire(graph, from->node(), to->node(), input);
        auto* g = new ConnectionGlyph(c, &manager);
        canvas.add_graphic(g);
        return g;
    }
    // Clears the earlier calls first, so the result holds this drawing alone and is empty when the
    // glyph draws nothing.
    std::vector<std::string> draw(ConnectionGlyph* g) {
        canvas.painter().calls.clear();
        g->draw_on(canvas.painter());
        return canvas.painter().calls;
    }
};

// Counts the calls whose text starts with the word. It compares a prefix, so a longer call name
// that begins the same way is counted as well.
int count_of(const std::vector<std::string>& calls, const std::string& word) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(word, 0) == 0; }));
}

// The undo menu's text, which holds the step's name.
std::string message_of(const ChangeManager& h) {
    // Gives an empty string when there is nothing to undo, so a search for a step's name then
    // fails instead of reading an unset message.
    QORMessage m(nullptr);
    return h.can_undo(&m) ? std::string(m.text.c_str()) : std::string();
}

std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }

void expect_at(const Vector2& p, const Vector2& q) {
    EXPECT_DOUBLE_EQ(p.x, q.x);
    EXPECT_DOUBLE_EQ(p.y, q.y);
}

}  // namespace

TEST(ConnectionGlyph, ColoursAndEndsFollowTheNodes) {
    Wired s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {40, -80});
    NodeGlyph* t = s.add<sgtest::CNodeUniversalTransmitter>("t", {200, 0});
    NodeGlyph* r = s.add<sgtest::CNodeUniversalReceiver>("r", {200, -80});
    ConnectionGlyph* plain = s.join(a, b);
    ConnectionGlyph* linked = s.join(t, r);
    EXPECT_EQ(plain->inq_id(), 30);
    EXPECT_EQ(plain->kind_id(), ConnectionGlyph::static_kind_id());
    EXPECT_NE(plain->kind_id(), NodeGlyph::static_kind_id());
    // An ordinary wire is red; one from a transmitter to a receiver is blue.
    EXPECT_EQ(plain->colour(), QORColour(1.0, 0.0, 0.0));
    EXPECT_EQ(linked->colour(), QORColour(0.0, 0.0, 1.0));
    EXPECT_EQ(plain->connection()->graph_glyph(), plain);

    // Each end lies on its channel's attach point, relative to the node.
    const CNodeChannel* out = a->node()->output_channel(0);
    const CNodeChannel* in = b->node()->input_channel(0);
    expect_at(plain->source_end(), out->wire_end(0, false) + a->position());
    expect_at(plain->target_end(), in->wire_end(0, false) + b->position());
    // The end must follow the node from (40, -80) to (90, -120), with the channel's own offset
    // unchanged.
    b->move_to({90, -120});
    b->after_move();
    expect_at(plain->target_end(), in->wire_end(0, false) + Vector2(90, -120));

    // Destroying the glyph leaves the connection without one.
    CNodeConnection* c = plain->connection();
    s.canvas.remove_graphic(plain);
    EXPECT_EQ(c->graph_glyph(), nullptr);
}

TEST(ConnectionGlyph, StylesByTheStateOfTheNodes) {
    Wired s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, -80});
    NodeGlyph* group = s.add<TestFilter>("group", {100, -200});
    ConnectionGlyph* g = s.join(a, b);
    EXPECT_EQ(g->choose_style(), ConnectionGlyph::kOrdinary);
    std::vector<std::string> calls = s.draw(g);
    EXPECT_EQ(calls.front(), RecordingPainter::line("colour", {1, 0, 0}));
    EXPECT_GE(count_of(calls, "line"), 1);
    EXPECT_FALSE(g->is_hidden());

    // A wire from a macro channel is drawn faded halfway to white.
    s.draw(g);
    a->node()->output_channel(0)->set_flagged(true);
    s.draw(g);
    EXPECT_EQ(g->fade(), 0.5);
    // Cleared again so that the pure green expected below is not faded.
    a->node()->output_channel(0)->set_flagged(false);

    // The target hidden in a group: the wire ends inside the group's box,
    // green with a stroke across each end.
    b->node()->set_group_node(group->node());
    b->node()->set_in_group(true);
    EXPECT_EQ(g->choose_style(), ConnectionGlyph::kIntoGroup);
    calls = s.draw(g);
    EXPECT_EQ(calls.front(), RecordingPainter::line("colour", {0, 1, 0}));
    EXPECT_EQ(count_of(calls, "stroke"), 3);
    // True although the wire has just been drawn: is_hidden() already holds when one end is in a
    // group, while the kHidden style needs both nodes in the same group.
    EXPECT_TRUE(g->is_hidden());

    // Both hidden in the same group: not drawn and not picked.
    a->node()->set_group_node(group->node());
    a->node()->set_in_group(true);
    EXPECT_EQ(g->choose_style(), ConnectionGlyph::kHidden);
    EXPECT_TRUE(s.draw(g).empty());
    EXPECT_TRUE(g->is_hidden());
    // The press is on the source end, which answers 110 on a visible wire, so the 0 comes from the
    // wire being hidden.
    GraphicEvent e = s.event(GraphicEvent::kButtonDown, g->source_end());
    EXPECT_EQ(g->mouse_down(e), 0);
}

TEST(ConnectionGlyph, PressCodesAndGrabbableEnds) {
    Wired s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, 200});
    ConnectionGlyph* g = s.join(a, b);
    const Vector2 mid = (g->source_end() + g->target_end()) * 0.5;
    struct Case {
        const char* what;
        Vector2 at;
        bool tree;
        bool selected;
        int code;
    };
    // An end that can be grabbed answers 110, the rest of the wire 100, and a miss 0; the selected
    // wire's end adds 1, giving 111. When outputs are limited to a single connection, the source
    // end answers 100 like the middle, while the target end can still be grabbed.
    const Case cases[] = {
        {"source end", g->source_end(), false, false, 110},
        {"source end of a tree", g->source_end(), true, false, 100},
        {"target end", g->target_end(), false, false, 110},
        {"target end of a tree", g->target_end(), true, false, 110},
        {"selected wire's end", g->target_end(), false, true, 111},
        {"middle", mid, false, false, 100},
        {"beside", mid + Vector2(30, 0), false, false, 0},
    };
    for (const Case& k : cases) {
        // Both states are set on every pass because the cases share one graph and one glyph, so
        // nothing carries over from the case before.
        s.graph.set_single_output_connection(k.tree);
        g->set_selected(k.selected);
        GraphicEvent e = s.event(GraphicEvent::kButtonDown, k.at);
        EXPECT_EQ(g->mouse_down(e), k.code) << k.what;
        GraphicEvent m = s.event(GraphicEvent::kMove, k.at);
        // The cursor has to agree with the press code: 110 and 111 show the wire-end cursor, 100
        // and 0 the arrow.
        EXPECT_EQ(g->cursor_for(m), k.code >= 110 ? kCursorWireEnd : kCursorArrow) << k.what;
    }
    // The middle answered 100 in the table above; with the manager locked the same press gives -1.
    s.manager.locked = true;
    GraphicEvent e = s.event(GraphicEvent::kButtonDown, mid);
    EXPECT_EQ(g->mouse_down(e), -1);
}

TEST(ConnectionGlyph, DroppingAnEndOnNothingBreaksTheWireAsOneStep) {
    Wired s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, 200});
    ConnectionGlyph* g = s.join(a, b);
    CNodeChannel* in = b->node()->input_channel(0);

    // Back onto its own slot: nothing changes.
    s.drag(Wired::near_target(g), g->target_end() + Vector2(2, 1));
    EXPECT_EQ(in->connection_count(), 1);
    EXPECT_FALSE(s.history.can_undo());

    // This point is 150 units to the side of both nodes, so the end lands on no channel.
    s.drag(Wired::near_target(g), {150, 100});
    EXPECT_EQ(in->connection_count(), 0);
    EXPECT_NE(message_of(s.history).find(text_of("scenegraph/UndoBreakConnection")), std::string::npos);
    s.history.undo();
    // Looks the wire up again through the channel and does not rely on g, which belonged to the
    // wire before it was broken. Undo has to restore the source channel and a glyph as well as the
    // connection.
    ASSERT_EQ(in->connection_count(), 1);
    EXPECT_EQ(in->connection(0)->source(), a->node()->output_channel(0));
    EXPECT_NE(in->connection(0)->graph_glyph(), nullptr);
}

TEST(ConnectionGlyph, CancellingADragLeavesTheWire) {
    Wired s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, 200});
    ConnectionGlyph* g = s.join(a, b);
    // With no drag under way there is nothing to cancel, and the call reports false.
    EXPECT_FALSE(g->cancel_drag());
    GraphicEvent p = s.event(GraphicEvent::kButtonDown, Wired::near_target(g));
    // Press and drag are sent without a release, so the end is still being held when cancel_drag()
    // is called. It then reports true, and the connection must still be in place.
    s.tool.press(p);
    GraphicEvent d = s.event(GraphicEvent::kDrag, {150, 100});
    s.tool.drag(d);
    EXPECT_TRUE(g->cancel_drag());
    EXPECT_EQ(b->node()->input_channel(0)->connection_count(), 1);
}
