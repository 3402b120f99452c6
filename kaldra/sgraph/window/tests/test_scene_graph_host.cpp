/*
 * Checks the host that answers for scene windows in its two set-ups: without an exposure sheet,
 * where fixed answers are read back, and with a recording sheet, where the calls it passes on are
 * compared in order. The label test stands apart, running node names and macro and modified marks
 * through the glyph body's text function. The recording sheet is the only state the host calls
 * share, so the order of calls on the host decides the expected list.
 */
#include <gtest/gtest.h>

#include "NodeGlyphRegistry.h"
#include "SceneGraphHost.h"
#include "XSNode.h"
#include "SgraphTestSupport.h"
#include "XSNodeGlyph.h"

using namespace testsupport;

TEST(SceneGraphHost, AnswersForSceneWindows) {
    SceneGraphHost host(nullptr, nullptr);
    EXPECT_STREQ(host.kind_name(), "XSNode");
    EXPECT_STREQ(host.layout_name(), "SceneGraphWindow");
    EXPECT_EQ(host.highlight_colour(), QORColour(1.0, 0.0, 0.0));
    EXPECT_TRUE(host.accepts_macros());
    EXPECT_TRUE(host.title_shows_scene());
    EXPECT_FALSE(host.auto_connect_to_output());
    EXPECT_FALSE(host.handle_key(0));
    EXPECT_TRUE(host.graph_is_editable());
    // Nodes without a column leave the exposure sheet alone.
    TestFilter f;
    // The host was built without a sheet, so this also shows that a node without a column never
    // needs one.
    host.column_removed(&f);
    EXPECT_FALSE(host.column_has_modified_cells(&f));
}

TEST(XSNodeGlyphBody, LabelText) {
    struct Case {
        const char* what;
        bool blank_class;
        const char* name;
        bool macro, modified;
        const char* label;
    };
    // The star needs both marks at once, so each mark is also tried alone; an empty name drops the
    // colon as well.
    const Case cases[] = {
        {"named", false, "bg", false, false, "Filter: bg"},
        {"no name", false, "", false, false, "Filter"},
        {"modified macro member", false, "bg", true, true, "*Filter: bg"},
        {"modified outside a macro", false, "bg", false, true, "Filter: bg"},
        {"unmodified macro member", false, "bg", true, false, "Filter: bg"},
    };
    for (const Case& k : cases) {
        CNodeGraph graph;
        TestFilter* n = add<TestFilter>(graph, k.name);
        // Macro membership is given through the flag of the node's first output channel, so that
        // is what the label has to read.
        n->output_channel(0)->set_flagged(k.macro);
        n->set_modified(k.modified, false);
        EXPECT_EQ(std::string(XSNodeGlyphBody::label_text(*n).c_str()), k.label) << k.what;
    }
}

namespace {

struct FakeSheet : XSheetServices {
    std::vector<std::string> calls;
    void add_column(CNodeGraph&, XSNode&) override { calls.push_back("add"); }
    void set_column_shown(XSNode&, bool on) override { calls.push_back(on ? "show" : "hide"); }
    void remove_column(XSNode&) override { calls.push_back("remove"); }
    void select_column(XSNode&, bool on) override { calls.push_back(on ? "select" : "deselect"); }
    void damage_window() override { calls.push_back("damage"); }
};

// A column node with the two node questions answered.
struct TestColumnNode : XSNode {
    int type_id() const override { return 0; }
    CNodeOp* make_op(int) override { return nullptr; }
};

}  // namespace

TEST(SceneGraphHost, ColumnNodesReachTheExposureSheet) {
    FakeSheet sheet;
    SceneGraphHost host(nullptr, &sheet);
    CNodeGraph graph;
    TestColumnNode column;
    TestFilter plain;
    // The plain node goes first: anything recorded for it would stand at the head of the list. The
    // casts give both pointers the one type the braced list needs.
    for (CNode* n : {static_cast<CNode*>(&plain), static_cast<CNode*>(&column)}) {
        host.column_node_added(&graph, n);
        host.hide_grouped_column(n);
        host.column_removed(n);
    }
    // All six entries come from the column node, so three host calls give two sheet calls each.
    EXPECT_EQ(sheet.calls, (std::vector<std::string>{"add", "damage", "hide", "deselect", "remove", "damage"}));
    // Column nodes get their own glyph and body.
    EXPECT_NE(find_node_glyph_factory(QORString("XSNode")), find_node_glyph_factory(QORString("CNode")));
    EXPECT_NE(find_node_body_factory(QORString("XSNode")), find_node_body_factory(QORString("CNode")));
}
