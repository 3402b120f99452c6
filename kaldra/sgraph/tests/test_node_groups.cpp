/*
 * Checks collapsing and expanding node groups through the glyph of the node that heads the group.
 * The fixture builds one small graph, with glyphs and wires, and the tests toggle groups on it,
 * then compare node state, the canvas display list, the undo history and the status line. A group
 * counts as collapsed through its hidden members, so the last test changes membership directly and
 * expects the answer to follow. Each test, and each pass of the nested case, builds its own
 * fixture, because toggling changes the graph, the canvas and the history together.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ConnectionGlyph.h"
#include "NodeQueries.h"
#include "QORMessage.h"
#include "SgraphTestSupport.h"

using namespace testsupport;
using sgtest::Edited;

namespace {

// s1 -> a -> out (input 0), s2 -> b -> out (input 1), and b also feeds x.
struct Groups : Edited {
    Groups() {
        out = node<TestMix>("out", {0, 200});
        a = node<TestFilter>("a", {-60, 100});
        s1 = node<TestSource>("s1", {-60, 0});
        b = node<TestFilter>("b", {60, 100});
        s2 = node<TestSource>("s2", {60, 0});
        x = node<TestFilter>("x", {200, 200});
        graph.set_output_node(out);
        link(s1, a);
        link(a, out, 0);
        link(s2, b);
        link(b, out, 1);
        link(b, x);
    }
    template <class T>
    CNode* node(const char* name, Vector2 at) {
        return add<T>(name, at)->node();
    }
    // Wires made here file no undo step, so a new fixture starts with an empty history and a test
    // can count steps from 0.
    void link(CNode* from, CNode* to, int input = 0) { manager.add_wire_glyph(wire(graph, from, to, input)); }
    static NodeGlyph* glyph(const CNode* n) { return NodeGlyph::of(n); }
    int node_glyphs() {
        int n = 0;
        for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
            n += dynamic_cast<NodeGlyph*>(d) != nullptr;
        return n;
    }
    // Keyed by name, so the six nodes need distinct names; two nodes sharing one would leave a
    // single entry.
    std::map<std::string, Vector2> positions() const {
        std::map<std::string, Vector2> p;
        ListWalker w(graph.nodes());
        while (w.next() != nullptr) {
            auto* n = static_cast<CNode*>(w.current());
            p[n->name().c_str()] = n->position();
        }
        return p;
    }
    std::string undo_text() const {
        QORMessage m(nullptr);
        return history.can_undo(&m) ? std::string(m.text.c_str()) : std::string();
    }
    CNode *out, *a, *s1, *b, *s2, *x;
};

// Coordinates are compared exactly, since undo has to restore the stored values. The size check
// comes first: with equal sizes, finding every key of p in q proves the key sets equal. A key
// absent from q makes at() throw.
bool same(const std::map<std::string, Vector2>& p, const std::map<std::string, Vector2>& q) {
    if (p.size() != q.size()) return false;
    for (const auto& [k, v] : p)
        if (q.at(k).x != v.x || q.at(k).y != v.y) return false;
    return true;
}

}  // namespace

TEST(NodeGroups, CollapseHidesTheUpstreamThatFeedsOnlyTheGroup) {
    Groups s;
    // b feeds x outside the group: b and what feeds b stay visible.
    const std::vector<CNode*> members = Groups::glyph(s.out)->collapsible_nodes();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], s.a);
    EXPECT_EQ(members[1], s.s1);

    const auto start = s.positions();
    const int glyphs = s.node_glyphs();
    Groups::glyph(s.out)->toggle_group();
    EXPECT_TRUE(sgraph::is_collapsed_group(*s.out));
    EXPECT_TRUE(sgraph::is_hidden(*s.a));
    EXPECT_TRUE(sgraph::is_hidden(*s.s1));
    EXPECT_FALSE(sgraph::is_hidden(*s.b));
    // A hidden node has no glyph at all, rather than one that is not drawn, so a and s1 account
    // for the two glyphs missing from the display list.
    EXPECT_EQ(Groups::glyph(s.a), nullptr);
    EXPECT_EQ(s.node_glyphs(), glyphs - 2);
    EXPECT_NE(s.undo_text().find(QORMessage("scenegraph/UndoCollapseGroup").text.c_str()), std::string::npos);

    Groups::glyph(s.out)->toggle_group();
    EXPECT_FALSE(sgraph::is_collapsed_group(*s.out));
    EXPECT_NE(Groups::glyph(s.a), nullptr);
    EXPECT_EQ(s.node_glyphs(), glyphs);
    EXPECT_NE(s.undo_text().find(QORMessage("scenegraph/UndoExpandGroup").text.c_str()), std::string::npos);

    // Two undos give the starting graph: positions, glyphs, no group.
    s.history.undo();
    // The first undo takes back the expansion, so the group is collapsed again; the second takes
    // back the collapse.
    EXPECT_TRUE(sgraph::is_collapsed_group(*s.out));
    EXPECT_EQ(s.node_glyphs(), glyphs - 2);
    s.history.undo();
    EXPECT_FALSE(sgraph::is_collapsed_group(*s.out));
    EXPECT_EQ(s.node_glyphs(), glyphs);
    ASSERT_NE(Groups::glyph(s.a), nullptr);
    EXPECT_EQ(Groups::glyph(s.a)->position().x, -60);
    EXPECT_TRUE(same(s.positions(), start));
}

TEST(NodeGroups, NothingToCollapseFilesNoStep) {
    Groups s;
    // x's only feeder b also feeds the output.
    Groups::glyph(s.x)->toggle_group();
    EXPECT_EQ(s.history.count(), 0);
    EXPECT_EQ(std::string(s.manager.status().text.c_str()), QORMessage("scenegraph/NothingToCollapse").text.c_str());
    EXPECT_FALSE(sgraph::is_collapsed_group(*s.x));
}

TEST(NodeGroups, NestedGroupsOpenOnlyWhenAsked) {
    for (bool nested : {false, true}) {
        Groups s;
        Groups::glyph(s.a)->toggle_group();  // a holds s1
        Groups::glyph(s.out)->toggle_group();  // out holds a, and with it s1
        ASSERT_TRUE(sgraph::is_hidden(*s.a));
        // Collapsing out leaves s1 in a's group, which is what lets the inner group stay closed
        // when only the outer one opens.
        ASSERT_EQ(s.s1->get_group_node(), s.a);
        if (nested)
            Groups::glyph(s.out)->toggle_group_nested();
        else
            Groups::glyph(s.out)->toggle_group();
        EXPECT_FALSE(sgraph::is_hidden(*s.a)) << nested;
        // The plain toggle shows a but leaves it collapsed with s1 hidden; the nested toggle opens
        // both levels.
        EXPECT_EQ(sgraph::is_collapsed_group(*s.a), !nested);
        EXPECT_EQ(sgraph::is_hidden(*s.s1), !nested);
    }
}

// The answer is kept between questions: each way membership changes outside
// the group toggles must be seen at once.
TEST(NodeGroups, EveryMembershipChangeIsSeenAtOnce) {
    Groups s;
    Groups::glyph(s.a)->toggle_group();  // a holds s1
    ASSERT_TRUE(sgraph::is_collapsed_group(*s.a));
    // Asking about both nodes before s1 moves means that an answer for each may already be kept,
    // which the direct change below has to replace.
    ASSERT_FALSE(sgraph::is_collapsed_group(*s.b));

    s.s1->set_group_node(s.b);
    EXPECT_FALSE(sgraph::is_collapsed_group(*s.a));
    EXPECT_TRUE(sgraph::is_collapsed_group(*s.b));
    s.s1->clear_group_node();
    EXPECT_FALSE(sgraph::is_collapsed_group(*s.b));
    s.s1->set_group_node(s.a);
    EXPECT_TRUE(sgraph::is_collapsed_group(*s.a));

    // A hidden member taken out of the graph no longer makes its group collapsed.
    ASSERT_EQ(s.graph.remove_node(s.s1), s.s1);
    EXPECT_FALSE(sgraph::is_collapsed_group(*s.a));
    // The node keeps its group and its hidden state while out of the graph, so adding it back is
    // enough to make a collapsed again.
    s.graph.add_node(s.s1);
    EXPECT_TRUE(sgraph::is_collapsed_group(*s.a));
}
