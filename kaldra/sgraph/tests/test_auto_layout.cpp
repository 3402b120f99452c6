#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AutoLayout.h"
#include "ChangeManager.h"
#include "DisplayGrid.h"
#include "Settings.h"
#include "SgraphTestSupport.h"

using namespace testsupport;
using sgtest::Edited;

namespace {

// A graph of named nodes on a canvas with an 8-unit grid, the output node
// at the origin.
struct Layout : Edited {
    Layout() {
        if (DisplayGrid* grid = canvas.inq_grid()) grid->set_spacing(Vector2(8, 8));
    }
    template <class T>
    CNode* node(const std::string& name, Vector2 at = {}) {
        NodeGlyph* g = add<T>(name.c_str(), at);
        nodes[name] = g->node();
        return g->node();
    }
    Vector2 at(const std::string& name) { return nodes.at(name)->position(); }
    std::map<std::string, CNode*> nodes;
};

// T -> A -> B -> out (input 0) and S -> out (input 1).
void chain_and_short_cut(Layout& s) {
    CNode* out = s.node<TestMix>("out");
    s.graph.set_output_node(out);
    s.node<TestFilter>("B", {40, -300});
    s.node<TestFilter>("A", {-90, 30});
    s.node<TestSource>("T", {200, 200});
    s.node<TestSource>("S", {-200, -20});
    wire(s.graph, s.nodes["T"], s.nodes["A"]);
    wire(s.graph, s.nodes["A"], s.nodes["B"]);
    wire(s.graph, s.nodes["B"], out, 0);
    wire(s.graph, s.nodes["S"], out, 1);
}

// Levels of diamonds: each joint feeds a left and a right filter that both
// feed the next joint; the last joint is the output node.
CNode* diamond_ladder(Layout& s, int levels) {
    CNode* joint = s.node<TestSource>("src");
    for (int k = 1; k <= levels; ++k) {
        CNode* l = s.node<TestFilter>("l" + std::to_string(k));
        CNode* r = s.node<TestFilter>("r" + std::to_string(k));
        CNode* m = s.node<TestMix>("m" + std::to_string(k));
        wire(s.graph, joint, l);
        wire(s.graph, joint, r);
        wire(s.graph, l, m, 0);
        wire(s.graph, r, m, 1);
        joint = m;
    }
    s.graph.set_output_node(joint);
    return joint;
}

}  // namespace

TEST(AutoLayout, LayersHangBelowTheOutputAndFeedersSpreadUnderTheirConsumer) {
    // The slot of a node is its box extent along x plus 16, a layer's
    // thickness the box extent along y plus the two stubs; rows are 16 apart
    // and every place is snapped to the 8-unit grid.
    struct Case {
        bool migrate_up;
        std::map<std::string, Vector2> expected;
    };
    const Case cases[] = {
        // S stays in layer 0 beside T, three layers below the output.
        {false, {{"out", {0, 0}}, {"B", {-32, -64}}, {"A", {-32, -136}}, {"T", {-32, -200}}, {"S", {32, -200}}}},
        // Migrated up, S sits directly below the output.
        {true, {{"out", {0, 0}}, {"B", {-32, -64}}, {"A", {-32, -136}}, {"T", {-32, -200}}, {"S", {32, -64}}}},
    };
    for (const Case& c : cases) {
        Layout s;
        chain_and_short_cut(s);
        // The test bodies make filters and sources 47 along x (slot 63), the
        // mix 52 (slot 68), and all 34 along y (rows 50 thick).
        ASSERT_EQ(s.nodes["B"]->get_height(), 47.0);
        ASSERT_EQ(s.nodes["out"]->get_width(), 34.0);
        auto_layout_graph(&s.graph, c.migrate_up, &s.canvas, true);
        for (const auto& [name, p] : c.expected) {
            EXPECT_EQ(s.at(name).x, p.x) << name << " migrate " << c.migrate_up;
            EXPECT_EQ(s.at(name).y, p.y) << name << " migrate " << c.migrate_up;
        }
        // Laid out again, nothing is within reach of a move: no change is filed.
        s.graph.commit_changes(MessageText("layout"));
        const int steps = s.history.count();
        auto_layout_graph(&s.graph, c.migrate_up, &s.canvas, true);
        s.graph.commit_changes(MessageText("again"));
        EXPECT_EQ(s.history.count(), steps);
    }
}

TEST(AutoLayout, ParentsComeFromTheLowestConsumerLayerAndTiesGoToTheLaterConsumer) {
    // n feeds c1 and c2, both one row above it and equally far along x;
    // c2 is later in n's output connections, so n is placed under c2.
    Layout s;
    CNode* out = s.node<TestMix>("out");
    s.graph.set_output_node(out);
    CNode* c1 = s.node<TestFilter>("c1", {-40, 0});
    CNode* c2 = s.node<TestFilter>("c2", {40, 0});
    CNode* n = s.node<TestSource>("n", {0, 0});
    wire(s.graph, c1, out, 0);
    wire(s.graph, c2, out, 1);
    wire(s.graph, n, c1);
    wire(s.graph, n, c2);
    BoundRect area = auto_layout_graph(&s.graph, false, &s.canvas, true);
    EXPECT_EQ(s.at("n").x, s.at("c2").x);
    EXPECT_EQ(s.at("n").y, -136);
    // The area covers every box at its old and new place.
    for (Vector2 p : {Vector2(-40, 0), Vector2(40, 0), s.at("n"), s.at("c1"), s.at("c2")})
        EXPECT_TRUE(area.rect().contains(p)) << p.x << "," << p.y;

    // A consumer in a higher row than another is not a candidate.
    Layout t;
    CNode* top = t.node<TestMix>("top");
    t.graph.set_output_node(top);
    CNode* mid = t.node<TestFilter>("mid");
    CNode* low = t.node<TestFilter>("low");
    CNode* src = t.node<TestSource>("src", {500, 0});
    wire(t.graph, low, mid);
    wire(t.graph, mid, top, 0);
    wire(t.graph, src, low);
    wire(t.graph, src, top, 1);  // top's row is higher than low's
    auto_layout_graph(&t.graph, false, &t.canvas, true);
    EXPECT_EQ(t.at("src").x, t.at("low").x);
    EXPECT_EQ(t.at("src").y, t.at("low").y - 64);
}

TEST(AutoLayout, SlotsGrowToTheChildrenOrSpreadTheirSpareBreadth) {
    // A narrow parent over two leaves (slots 63) takes their sum; a wide one
    // gives each leaf half of its spare breadth.
    for (double parent_extent : {52.0, 200.0}) {
        Layout s;
        CNode* out = s.node<TestMix>("out");
        s.graph.set_output_node(out);
        out->update_height(parent_extent);
        s.node<TestSource>("a", {300, 300});
        s.node<TestSource>("b", {-300, 300});
        wire(s.graph, s.nodes["a"], out, 0);
        wire(s.graph, s.nodes["b"], out, 1);
        auto_layout_graph(&s.graph, false, &s.canvas, true);
        const double slot = std::max(out->get_height() + 16, 126.0);
        const double leaf = slot / 2;
        // Centres at -slot/2 + leaf/2 and +slot/2 - leaf/2, snapped to 8.
        EXPECT_EQ(s.at("a").x, std::round((-slot / 2 + leaf / 2) / 8) * 8) << parent_extent;
        EXPECT_EQ(s.at("b").x, std::round((slot / 2 - leaf / 2) / 8) * 8) << parent_extent;
    }
}

TEST(AutoLayout, WithoutACanvasOrForASingleNodeNothingMovesOrIsRecorded) {
    Layout s;
    chain_and_short_cut(s);
    auto_layout_graph(&s.graph, false, nullptr, true);
    s.graph.commit_changes(MessageText("layout"));
    EXPECT_EQ(s.history.count(), 0);
    EXPECT_EQ(s.at("T").x, 200);

    Layout one;
    one.graph.set_output_node(one.node<TestSource>("only", {13, 7}));
    EXPECT_TRUE(auto_layout_graph(&one.graph, false, &one.canvas, true).is_empty());
    one.graph.commit_changes(MessageText("layout"));
    EXPECT_EQ(one.history.count(), 0);
    EXPECT_EQ(one.at("only").x, 13);
}

TEST(AutoLayout, MovesAreSnappedAtScaleOneAndTheScaleIsRestored) {
    Layout s;
    chain_and_short_cut(s);
    s.canvas.set_scale(2.5);
    auto_layout_graph(&s.graph, false, &s.canvas, true);
    EXPECT_EQ(s.canvas.inq_scale(), 2.5);
    // At 2.5 the grid would be coarser; at 1.0 it is 8 units.
    EXPECT_EQ(s.at("B").x, -32);
    // The whole layout is one step that undo takes back.
    s.graph.commit_changes(MessageText("scenegraph/UndoAutoLayout"));
    ASSERT_EQ(s.history.count(), 1);
    s.history.undo();
    EXPECT_EQ(s.at("B").x, 40);
    EXPECT_EQ(s.at("B").y, -300);
}

TEST(AutoLayout, RootsComeOutputFirstAndSharedFeedersBelongToTheFirstRoot) {
    Layout s;
    CNode* other = s.node<TestFilter>("other", {400, 0});
    CNode* out = s.node<TestFilter>("out");
    s.graph.set_output_node(out);
    CNode* shared = s.node<TestSource>("shared", {100, 100});
    wire(s.graph, shared, other);
    wire(s.graph, shared, out);
    const std::vector<CNode*> roots = layout_roots(s.graph);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], out);
    EXPECT_EQ(roots[1], other);
    auto_layout_graph(&s.graph, false, &s.canvas, true);
    EXPECT_EQ(s.at("shared").x, s.at("out").x);
}

TEST(AutoLayout, DiamondLaddersLayOutQuicklyWithEachSharedNodeWalkedOnce) {
    // A node reached over many paths is placed once; the layout of 40 levels
    // (2^40 paths) ends in well under a second.
    for (int levels : {1, 2, 8}) {
        Layout s;
        CNode* root = diamond_ladder(s, levels);
        const std::vector<CNode*> set = layout_set(root);
        EXPECT_EQ(set.size(), static_cast<std::size_t>(3 * levels + 1));
        AutoLayout layout(set);
        BoundRect before, after;
        layout.run(false, &s.canvas, true, before, after);
        ASSERT_EQ(layout.sources().size(), 1u);
        EXPECT_EQ(layout.sources()[0]->node, s.nodes["src"]);
        ASSERT_EQ(layout.layers().size(), static_cast<std::size_t>(2 * levels + 1));
        // Every joint sits above its two filters, which share its row.
        for (int k = 1; k <= levels; ++k) {
            const std::string n = std::to_string(k);
            EXPECT_EQ(s.at("l" + n).y, s.at("r" + n).y);
            EXPECT_LT(s.at("l" + n).x, s.at("r" + n).x);
            EXPECT_GT(s.at("m" + n).y, s.at("l" + n).y);
        }
    }
    Layout big;
    CNode* root = diamond_ladder(big, 40);
    const auto start = std::chrono::steady_clock::now();
    auto_layout_graph(&big.graph, false, &big.canvas, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.5);
    EXPECT_GT(root->position().y, big.at("src").y);
}

TEST(AutoLayout, TheSettingIsReadOncePerRun) {
    reset_auto_layout_setting();
    defaults_set_entry(QORString("*.AutoLayout"), QORString("true"));
    EXPECT_TRUE(auto_layout_setting());
    defaults_remove_entry(QORString("*.AutoLayout"));
    EXPECT_TRUE(auto_layout_setting());  // remembered
    reset_auto_layout_setting();
    EXPECT_FALSE(auto_layout_setting());
}
