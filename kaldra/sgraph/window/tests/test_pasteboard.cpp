// Cut, Copy, Paste and Delete of nodes through the pasteboard: where pasted
// nodes land, which wires come with them, the steps they make, and the
// type check that follows a cut or a paste.
#include <gtest/gtest.h>

#include <cmath>

#include "CNodeChannel.h"
#include "GraphicToolkit.h"
#include "NodeGlyph.h"
#include "SceneGraphHost.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphToolkit.h"
#include "ShownWindow.h"

#include "PasteNodes.h"

namespace {

// A host whose kind is chosen by the test. The pointer is stored without copying the text, so the
// string must outlive the host; a literal does.
struct KindHost : SceneGraphHost {
    explicit KindHost(const char* kind) : SceneGraphHost(nullptr, nullptr), kind(kind) {}
    const char* kind_name() const override { return kind; }
    const char* kind;
};

// The pasteboard is a singleton, so copied nodes would carry over from one test to the next. It is
// cleared on both sides, and the second time happens while the base's graph and window still
// exist.
struct Pasteboard : ShownWindow {
    Pasteboard() { board.clear(); }
    ~Pasteboard() override { board.clear(); }
    // src -> f -> out.
    void chain() {
        src = node<PasteSource>("src", {0, 0});
        f = node<PasteFilter>("f", {0, 100});
        out = node<PasteFilter>("out", {0, 200});
        wire(graph, src, f);
        wire(graph, f, out);
        graph.set_output_node(out);
        window->set_graph(nullptr, &graph);
    }
    // Replaces the selection with the given nodes. Each of them needs a glyph, so the graph must
    // already be shown, and a node hidden in a collapsed group cannot be passed.
    void select(std::initializer_list<CNode*> nodes) {
        // Copied before the walk, since deselecting a glyph changes the canvas's own selection.
        const std::vector<DisplayGraphic*> was = window->canvas_view().inq_selection();
        for (DisplayGraphic* d : was)
            if (auto* g = dynamic_cast<NodeGlyph*>(d)) g->set_selected(false);
        for (CNode* n : nodes) static_cast<NodeGlyph*>(n->graph_glyph())->set_selected(true);
    }
    // The board's list covers the latest paste alone. Returning a copy lets a test keep one
    // paste's nodes and compare them with the next.
    std::vector<CNode*> pasted() const {
        std::vector<CNode*> v;
        ListWalker w(board.pasted_nodes());
        while (w.next() != nullptr) v.push_back(static_cast<CNode*>(w.current()));
        return v;
    }
    static Vector2 centre_of(const std::vector<CNode*>& nodes) {
        BoundRect r;
        for (CNode* n : nodes) r.include_point(n->position());
        return r.rect().centre();
    }
    // Uses the glyphs' bounds rather than the node positions, because pasting centres the drawn
    // boxes; the two middles differ when boxes have different sizes.
    static Vector2 centre_of_glyphs(const std::vector<CNode*>& nodes) {
        BoundRect r;
        for (CNode* n : nodes) r.unite(BoundRect(static_cast<NodeGlyph*>(n->graph_glyph())->bounds()));
        return r.rect().centre();
    }
    static int inputs_of(const CNode* n) { return n->input_channel(0)->connection_count(); }
    SceneGraphPasteboard& board = SceneGraphPasteboard::instance();
    CNode* src = nullptr;
    CNode* f = nullptr;
    CNode* out = nullptr;
};

bool near(const Vector2& a, const Vector2& b) { return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6; }

TEST_F(Pasteboard, PastesLandCentredThenStepAlongAndANewCopyStartsAgain) {
    chain();
    select({src, f});
    board.copy(*window);
    ASSERT_EQ(board.copied_nodes().count(), 2);
    // The wire from src to f has both ends in the selection. The one from f to out does not, so it
    // is left behind.
    EXPECT_EQ(board.copied_connections().count(), 1);
    const Vector2 view_centre = window->canvas_view().inq_world_rect().centre();
    const Vector2 copied = centre_of_glyphs({src, f});

    EXPECT_TRUE(board.paste(*window, 0));
    EXPECT_NE(undo_text().find("Paste"), std::string::npos);
    std::vector<CNode*> first = pasted();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(graph.nodes().count(), 5);
    // The clones keep their layout, moved so that the copy's middle is the view's.
    EXPECT_TRUE(near(first[0]->position() - first[1]->position(), src->position() - f->position()));
    EXPECT_TRUE(near(first[0]->position(), src->position() + (view_centre - copied)));
    // The wire between the copied nodes comes along; none from outside.
    EXPECT_EQ(inputs_of(first[1]), 1);
    EXPECT_EQ(first[1]->input_channel(0)->connection(0)->source()->node(), first[0]);
    EXPECT_EQ(first[0]->output_channel(0)->connection_count(), 1);

    board.paste(*window, 0);
    std::vector<CNode*> second = pasted();
    ASSERT_EQ(second.size(), 2u);
    // Each further paste of the same copy steps by (50, -50), so that clones do not cover the
    // previous ones.
    EXPECT_TRUE(near(second[0]->position(), first[0]->position() + Vector2(50, -50)));
    EXPECT_EQ(board.paste_count(), 2);

    select({f});
    EXPECT_EQ(window->canvas_view().inq_selection().size(), 1u);
    board.copy(*window);
    EXPECT_EQ(board.copied_nodes().count(), 1);
    // A new copy resets the count, so the next paste is centred again instead of continuing the
    // steps.
    EXPECT_EQ(board.paste_count(), 0);
    board.paste(*window, 0);
    // Its input came from outside the copy: the clone is pasted without it.
    ASSERT_EQ(pasted().size(), 1u);
    EXPECT_EQ(inputs_of(pasted()[0]), 0);
    // The flag is clear because the wire from src was not part of the copy. It is set when the
    // inputs are copied too, as in the collapsed group test.
    EXPECT_EQ(pasted()[0]->flags() & kNodeAllInputsCopied, 0);

    // Each paste is one step.
    for (int n : {8, 7, 5}) {
        // Three nodes in the chain plus pastes of 2, 2 and 1 make 8. Undoing them in reverse order
        // gives 7, then 5, then 3.
        EXPECT_EQ(graph.nodes().count(), n);
        history.undo();
    }
    EXPECT_EQ(graph.nodes().count(), 3);
}

TEST_F(Pasteboard, CutThenPastePutsTheNodesBackAndEachIsOneUndoStep) {
    chain();
    select({f});
    EXPECT_TRUE(board.cut(*window));
    EXPECT_NE(undo_text().find("Cut"), std::string::npos);
    EXPECT_EQ(graph.nodes().count(), 2);
    // The window's node removal bridged the cut node's wire.
    EXPECT_EQ(inputs_of(out), 1);
    board.paste(*window, 0);
    EXPECT_EQ(graph.nodes().count(), 3);
    // The first undo removes the pasted clone and the second reverses the cut, so the count goes
    // from 3 to 2 and back to 3.
    history.undo();
    history.undo();
    EXPECT_EQ(graph.nodes().count(), 3);
    // The count alone would not tell the clone from the original. Looking up the old pointer shows
    // that undo restored the same node object, with its wire from src.
    EXPECT_TRUE(graph.nodes().find_link(f) != nullptr);
    EXPECT_EQ(f->input_channel(0)->connection(0)->source()->node(), src);
}

TEST_F(Pasteboard, DeleteThroughTheToolkitIsTheDeleteStep) {
    chain();
    select({f, out});
    window->toolkit().do_action(GraphicToolkit::kDelete);
    EXPECT_NE(undo_text().find("Delete"), std::string::npos);
    // The output node stays.
    EXPECT_EQ(graph.nodes().count(), 2);
    history.undo();
    EXPECT_EQ(graph.nodes().count(), 3);
}

// A failed type check after the edit: the program-error text, false, the
// step committed, and one undo takes it back.
TEST_F(Pasteboard, AFailedTypeCheckAfterCutOrPasteIsReportedAndOneUndoTakesItBack) {
    // The text is compared with the whole of stderr, including the newline, so nothing else may be
    // printed during the edit.
    struct Case {
        bool cut;
        const char* text;
        const char* step;
    };
    const Case cases[] = {
        {true, "SceneGraphPasteboard(422): Cutting nodes failed on type checker\n", "Cut"},
        {false, "SceneGraphPasteboard(356): Pasting nodes failed on type checker\n", "Paste"},
    };
    // Both rows share one fixture, so the window, board, history and graph are reset by hand at
    // the start of each round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ShownWindow::window = std::make_unique<SceneGraphWindow>();
        board.clear();
        // Undo steps refer to nodes, so the history is emptied before the nodes are deleted.
        history.clear();
        while (graph.nodes().count() > 0) {
            auto* n = static_cast<CNode*>(graph.nodes().at(0));
            QORLinkedList wires(false);
            n->input_connections(wires);
            // Wires are collected in both directions and disconnected before the node goes, so
            // none is left pointing at a deleted node. The removed node belongs to the caller,
            // which deletes it.
            n->output_connections(wires);
            while (!wires.is_empty()) graph.disconnect(static_cast<CNodeConnection*>(wires.remove_last()), false);
            delete graph.remove_node(n);
        }
        // A wire the types refuse, made while the check was off.
        CNode* s = node<PasteSource>("s", {0, 0});
        CNode* ink = node<PasteInk>("ink", {0, 100});
        CNode* x = node<PasteSource>("x", {100, 0});
        // Without this, connect would refuse to join a PasteSource to a PasteInk, and there would
        // be no bad wire to find.
        graph.stop_type_checking();
        ASSERT_NE(graph.connect(s->output_channel(0), ink->input_channel(0), false), nullptr);
        window->set_graph(nullptr, &graph);
        // The cut takes the unrelated x and leaves the bad wire in the graph. The paste copies
        // both ends of that wire and so brings in a second one. The three nodes become 2 or 5.
        select(c.cut ? std::initializer_list<CNode*>{x} : std::initializer_list<CNode*>{s, ink});
        if (!c.cut) board.copy(*window);
        const int before = graph.nodes().count();
        testing::internal::CaptureStderr();
        const bool ok = c.cut ? board.cut(*window) : board.paste(*window, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
        EXPECT_FALSE(ok);
        EXPECT_NE(undo_text().find(c.step), std::string::npos);
        // A false result does not mean the edit was rolled back: the nodes have changed and the
        // step waits to be undone.
        EXPECT_NE(graph.nodes().count(), before);
        history.undo();
        EXPECT_EQ(graph.nodes().count(), before);
        window->detach_graph();
    }
}

TEST_F(Pasteboard, APasteIntoAnotherHostKindOrWithNothingCopiedDoesNothing) {
    chain();
    KindHost other("Drawing");
    // An empty board is not an error: paste returns true and adds nothing.
    EXPECT_TRUE(board.paste(*window, 0));
    EXPECT_EQ(graph.nodes().count(), 3);
    select({f});
    board.copy(*window);
    // The kind is recorded when copying. Here it comes from a window without a host; the host set
    // next reports "Drawing", and the mismatch stops the paste.
    EXPECT_EQ(board.source_kind(), QORString("XSNode"));
    window->set_graph(&other, &graph);
    board.paste(*window, 0);
    EXPECT_EQ(graph.nodes().count(), 3);
    EXPECT_EQ(undo_text(), "");
    // The host is a local variable and dies before the fixture's window, so the window has to let
    // go of it here.
    window->detach_graph();
}

TEST_F(Pasteboard, ACollapsedGroupCopiesItsHiddenNodesAndTheirWires) {
    chain();
    // src is hidden inside f's collapsed group.
    window->detach_graph();
    src->set_in_group(true);
    src->set_group_node(f);
    window->set_graph(nullptr, &graph);
    select({f});
    board.copy(*window);
    ASSERT_EQ(board.copied_nodes().count(), 2);
    EXPECT_EQ(board.copied_connections().count(), 1);
    // The group comes first and its hidden member second, an order the pasted list keeps.
    auto* group = static_cast<CNode*>(board.copied_nodes().at(0));
    auto* member = static_cast<CNode*>(board.copied_nodes().at(1));
    EXPECT_EQ(member->get_group_node(), group);
    EXPECT_NE(group->flags() & kNodeAllInputsCopied, 0);
    board.paste(*window, 0);
    ASSERT_EQ(pasted().size(), 2u);
    // The clone must point to the cloned group, not to the original f.
    EXPECT_EQ(pasted()[1]->get_group_node(), pasted()[0]);
    EXPECT_TRUE(pasted()[1]->in_group());
    EXPECT_EQ(pasted()[1]->graph_glyph(), nullptr);
    EXPECT_NE(pasted()[0]->graph_glyph(), nullptr);
}

TEST_F(Pasteboard, ASetPastePositionPlacesTheNextPasteOnlyAndDeclinedSplitsLeaveTheGraph) {
    chain();
    select({src, f});
    board.copy(*window);
    board.paste(*window, 0);
    const Vector2 base = pasted()[0]->position();
    board.set_paste_position(Vector2(1000, 1000));
    board.paste(*window, 0);
    // The given position acts as an offset added to each copied node's own position; src is at the
    // origin, so its clone lands on (1000, 1000).
    EXPECT_TRUE(near(pasted()[0]->position(), src->position() + Vector2(1000, 1000)));
    board.paste(*window, 0);
    // This is the third paste, two steps of (50, -50) from the first. The placed paste ignored the
    // stepping but still counted as one.
    EXPECT_TRUE(near(pasted()[0]->position(), base + Vector2(100, -100)));

    // A node on a macro's wires asks first; declining keeps it.
    f->input_channel(0)->set_flagged(true);
    select({f});
    const int nodes = graph.nodes().count();
    alerts.answer = 0;
    board.remove(*window);
    EXPECT_EQ(graph.nodes().count(), nodes);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text_of("scenegraph/SplitMacro"));
    alerts.answer = 1;
    select({f});
    board.remove(*window);
    EXPECT_EQ(graph.nodes().count(), nodes - 1);
}

}  // namespace
