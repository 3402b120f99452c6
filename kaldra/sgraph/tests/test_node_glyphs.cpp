/*
 * Tests the glyphs that stand for nodes on a canvas: finding their factory by class name, kind
 * ids, hit tests, selection, repainting, tooltips and scrolling. Most tests add glyphs to a Scene
 * and question them directly, with no tool in between. The registry is shared by the whole
 * program, so the factories registered in the first test stay in force after it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "CanvasRedrawQueue.h"
#include "GraphicEvent.h"
#include "RecordingPainter.h"
#include "SceneGraphSelectTool.h"
#include "SgraphTestSupport.h"
#include "ViewLevelGlyph.h"

using namespace testsupport;
using sgtest::Scene;

namespace {

// Makes an ordinary NodeGlyph but notes its tag in the static last, which all instances share.
// After a glyph is made, last tells which factory was used most recently.
struct MarkedFactory : NodeGlyphFactory {
    explicit MarkedFactory(int tag) : tag(tag) {}
    NodeGlyph* make(CNode* node, SceneGraphGlyphManager* manager) override {
        last = tag;
        return new NodeGlyph(node, manager);
    }
    int tag;
    static inline int last = 0;
};

}  // namespace

TEST(NodeGlyphRegistry, FindsTheNearestRegisteredBase) {
    // Static because the registry keeps their addresses and nothing here takes them out again;
    // locals would leave it with dangling pointers.
    static MarkedFactory first(1), second(2);
    register_node_glyph_factory(QORString("TestAffine"), &first);
    // No factory is registered for the child class, so the lookup climbs to its base, TestAffine.
    EXPECT_EQ(find_node_glyph_factory(QORString("TestAffineChild")), &first);
    register_node_glyph_factory(QORString("TestAffine"), &second);
    EXPECT_EQ(find_node_glyph_factory(QORString("TestAffine")), &second);
    // The child was already looked up once, and still has to see the replacement: an answer
    // remembered from the first lookup would fail here.
    EXPECT_EQ(find_node_glyph_factory(QORString("TestAffineChild")), &second);
    // Without a factory of its own a node class ends at "CNode"'s.
    EXPECT_EQ(find_node_glyph_factory(QORString("TestFilter")), find_node_glyph_factory(QORString("CNode")));
    EXPECT_NE(find_node_body_factory(QORString("TestFilter")), nullptr);
    // An unknown class name does not fall back to CNode's factory; it yields null, and the make
    // functions pass that on.
    EXPECT_EQ(find_node_glyph_factory(QORString("NoSuchNodeClass")), nullptr);
    EXPECT_EQ(make_node_glyph(QORString("NoSuchNodeClass"), nullptr, nullptr), nullptr);
    EXPECT_EQ(make_node_body(QORString("NoSuchNodeClass"), nullptr), nullptr);

    Scene s;
    NodeGlyph* g = s.add<TestAffineChild>("child");
    // Adding a node to the scene goes through the same registry, so the second factory made this
    // glyph.
    EXPECT_EQ(MarkedFactory::last, 2);
    EXPECT_EQ(g->node()->graph_glyph(), g);
}

TEST(NodeGlyph, KindIdsAreDistinctAndStable) {
    Scene s;
    NodeGlyph* g = s.add<TestFilter>("f");
    ViewLevelGlyph v(&s.manager);
    const int node_id = g->kind_id(), level_id = v.kind_id();
    EXPECT_GT(node_id, 0);
    EXPECT_GT(level_id, 0);
    EXPECT_NE(node_id, level_id);
    EXPECT_EQ(NodeGlyph::static_kind_id(), node_id);
    // The kind belongs to the glyph's class, not the node's: a TestMix and a TestFilter are both
    // shown by NodeGlyph and share one id.
    EXPECT_EQ(s.add<TestMix>("m")->kind_id(), node_id);
    EXPECT_EQ(ViewLevelGlyph(&s.manager).kind_id(), level_id);
    EXPECT_EQ(g->inq_id(), 29);
}

TEST(NodeGlyph, ChannelHitTest) {
    Scene s;
    NodeGlyph* g = s.add<TestMix>("mix");
    const CNode& n = *g->node();
    const CNodeChannel& in0 = *n.input_channel(0);
    const CNodeChannel& in1 = *n.input_channel(1);
    const double r = g->pick_radius();
    ASSERT_GT(r, 1.0);
    const double y = in0.rect().centre().y;
    struct Case {
        const char* what;
        Vector2 at;
        const CNodeChannelSet* set;
        int index;
    };
    // Each row asks which channel of one set is at a point; -1 means none. Channels are matched by
    // their rectangles inflated by the pick radius r, so a point r / 2 past the first input still
    // hits it, while one 3 * r beside the box hits nothing.
    const Case cases[] = {
        {"first input", {in0.rect().centre().x, y}, n.inputs(), 0},
        {"second input", {in1.rect().centre().x, y}, n.inputs(), 1},
        // Both inflated rectangles hold the point: the lower index wins.
        {"between the inputs", {in0.rect().max_x() + r / 2, y}, n.inputs(), 0},
        {"beside the node", {n.box_rect().max_x() + 3 * r, y}, n.inputs(), -1},
        // Inside the box even where an inflated channel reaches.
        {"inside the box", {in0.rect().centre().x, n.box_rect().min_y() + r / 2}, n.inputs(), -1},
        {"output", {n.output_channel(0)->rect().centre().x, n.output_channel(0)->rect().centre().y}, n.outputs(), 0},
        {"no set", {in0.rect().centre().x, y}, nullptr, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(g->channel_at(c.set, c.at), c.index) << c.what;
    // The same point found input 0 a moment ago; a node hidden in a group offers no channels at
    // all.
    g->node()->set_in_group(true);
    EXPECT_EQ(g->channel_at(n.inputs(), cases[0].at), -1) << "hidden";
}

TEST(NodeGlyph, SelectionKeepSelectedAndUpstream) {
    Scene s;
    NodeGlyph* a = s.add<TestSource>("a");
    NodeGlyph* b = s.add<TestFilter>("b", {0, 60});
    wire(s.graph, a->node(), b->node());
    b->set_selected_with_upstream(true);
    EXPECT_TRUE(a->is_selected());
    EXPECT_TRUE(b->is_selected());
    EXPECT_EQ(s.canvas.inq_selection().size(), 2u);
    a->set_keep_selected(true);
    // Ignored while the keep flag is set. Clearing the flag does not deselect by itself, which is
    // why the call is repeated below.
    a->set_selected(false);
    EXPECT_TRUE(a->is_selected());
    a->set_keep_selected(false);
    a->set_selected(false);
    EXPECT_FALSE(a->is_selected());
    EXPECT_FALSE(s.canvas.is_selected(a));
}

TEST(NodeGlyph, RenamingToTheShownNameRepaintsNothing) {
    Scene s;
    NodeGlyph* g = s.add<TestFilter>("name");
    g->update();
    EXPECT_EQ(std::string(g->shown_name().c_str()), "name");
    // Drains the repaints queued by adding the glyph and by the first update, so the cleared log
    // records only what follows.
    CanvasRedrawQueue::instance().flush();
    s.canvas.log.clear();
    g->update();
    CanvasRedrawQueue::instance().flush();
    EXPECT_TRUE(s.canvas.log.empty());
    // Changes the label behind the glyph's back; the glyph learns of it at the next update(). This
    // half proves that a repaint would have shown up in the log above.
    static_cast<TestNodeBase*>(g->node())->label = "other";
    g->update();
    CanvasRedrawQueue::instance().flush();
    EXPECT_FALSE(s.canvas.log.empty());
}

TEST(NodeGlyph, TooltipsNameChannelsAndNodes) {
    Scene s;
    NodeGlyph* g = s.add<TestFilter>("Filter");
    NodeGlyph* named = s.add<TestFilter>("blur", {200, 0});
    const CNodeChannel& in = *g->node()->input_channel(0);
    GraphicEvent e;
    e.position = in.rect().centre();
    EXPECT_EQ(std::string(g->tooltip(e).text.c_str()), std::string(QORMessage("scenegraph/Channel").text.c_str()));
    // The middle of the box. The node's name equals its class menu name, so the tooltip gives it
    // once, while "blur" below gets the form with both.
    e.position = Vector2(0, 0);
    EXPECT_EQ(std::string(g->tooltip(e).text.c_str()),
              std::string(QORMessage("scenegraph/Node", MessageText("Filter")).text.c_str()));
    e.position = Vector2(200, 0);
    EXPECT_EQ(std::string(named->tooltip(e).text.c_str()),
              std::string(QORMessage("scenegraph/NodeNamed", MessageText("Filter"), MessageText("blur")).text.c_str()));
    e.position = Vector2(0, 100);
    EXPECT_TRUE(g->tooltip(e).is_empty());
}

TEST(NodeGlyph, BringIntoViewScrollsOnlyWhenOutside) {
    Scene s;
    NodeGlyph* g = s.add<TestFilter>("f", {100, 100});
    // The qualified name calls the base class's version directly, bypassing any override in the
    // test canvas.
    s.canvas.GraphicCanvas::set_origin(0, 0);
    g->bring_into_view();
    EXPECT_EQ(s.canvas.inq_origin().x, 0);
    EXPECT_EQ(s.canvas.inq_origin().y, 0);
    g->move_to({1000, 100});
    g->bring_into_view();
    // Only a lower bound is checked: the view must have scrolled towards x = 1000, not to an exact
    // place.
    EXPECT_GT(s.canvas.inq_origin().x, 500);
}
