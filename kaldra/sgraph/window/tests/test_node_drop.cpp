// Node drops on a scene-graph window: the two formats read by their length,
// the kinds and macro scenes a window takes, parameter nodes only from the
// current drag of this process, and the drop point in world coordinates.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DragRecord.h"
#include "DragService.h"
#include "FakeDragService.h"
#include "LiveViewRegistry.h"
#include "NodeDropPayload.h"
#include "NodeDragToken.h"
#include "ObjectPayload.h"
#include "QORDropTarget.h"
#include "SceneGraphDragSource.h"
#include "SceneGraphDropTarget.h"
#include "ShownWindow.h"

namespace {

// What a drag from another window carries: format names and their bytes.
struct FakeDrag : FakeDragData {
    // The length is taken from the string, so embedded NULs survive. A terminating zero is added
    // by default: "TestFilter" goes into the block as 11 bytes.
    static FakeDrag node_text(const std::string& text, bool terminated = true) {
        FakeDrag d;
        std::vector<unsigned char> bytes(text.begin(), text.end());
        if (terminated) bytes.push_back(0);
        d.formats[node_drag_format(kNodeFormat)] = make_drag_block(bytes.data(), bytes.size());
        return d;
    }
};

// The graph starts with one node, its output node at the origin, so node counts in these tests run
// from 1. An accepted node drop brings nodes() to 2.
struct Drops : ShownWindow {
    Drops() {
        CNode* out = node<TestFilter>("out", {0, 0});
        graph.set_output_node(out);
        window->set_graph(nullptr, &graph);
    }
    // The lister is global and outlives the fixture. Resetting it here keeps a test's lambda from
    // answering for the tests that run after it, even when an ASSERT leaves the test early.
    ~Drops() override { set_macro_path_lister(nullptr); }
    // The point is in window pixels with y counted down from the top, unlike canvas coordinates,
    // which count up from the bottom.
    bool drop(const FakeDrag& d, int x = 100, int y = 100) {
        return window->drop_target().system_target().drop(d, kDropCopy, x, y);
    }
    // Returns the effect offered while hovering: kDropCopy, or 0 for none. It is asked separately
    // from drop() because the two answers can differ for the same data.
    int over(const FakeDrag& d) { return window->drop_target().system_target().drag_over(d, 0, 10, 10); }
    int nodes() const { return graph.nodes().count(); }
};

}  // namespace

TEST(NodeDropPayload, TextIsReadByItsLengthAndSplitAtTheFirstBlank) {
    // A null class_name means the name is not compared; the row at the length limit needs only to
    // be accepted.
    struct Case {
        std::string bytes;
        bool ok;
        const char* class_name;
        const char* path;
    };
    // Rows with a NUL give std::string an explicit length, because a bare literal would stop at
    // the first zero. In the macro row the class name is 19 characters, the blank follows, and the
    // second blank stays in the path. One trailing NUL is dropped, while a NUL before the end
    // refuses the text.
    const Case cases[] = {
        {std::string("TestFilter \0", 12), true, "TestFilter", ""},
        {"TestFilter", true, "TestFilter", ""},
        {std::string("CNodeUniversalMacro /a/b c.scene\0", 33), true, "CNodeUniversalMacro", "/a/b c.scene"},
        {std::string("Test\0Filter", 11), false, "", ""},  // a NUL inside
        {std::string("\0", 1), false, "", ""},
        {" /a.scene", false, "", ""},  // no class name
        {std::string(kMaxNodeDropText + 1, 'x'), false, "", ""},
        {std::string(kMaxNodeDropText, 'x'), true, nullptr, ""},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const std::optional<NodeDropText> t = parse_node_payload(data, c.bytes.size());
        ASSERT_EQ(t.has_value(), c.ok) << c.bytes.size();
        if (!t) continue;
        if (c.class_name != nullptr) {
            EXPECT_STREQ(t->class_name.c_str(), c.class_name);
        }
        EXPECT_STREQ(t->macro_path.c_str(), c.path);
    }
    EXPECT_EQ(node_drag_format(kNodeFormat), "QOR-Kaldra-node");
    EXPECT_EQ(node_drag_format(kParamNodeFormat), "QOR-Kaldra-param-node");
}

TEST(NodeDropPayload, AMacroPathCountsOnlyWhenItIsOneTheLibraryFound) {
    const std::vector<QORString> listed = {QORString("/data/Macros/blur.scene")};
    // Paths are normalised before they are compared: "./x/.." cancels out and leaves the listed
    // path. The next one starts with the listed path but resolves to /data/etc, so a comparison by
    // prefix would wrongly accept it.
    EXPECT_TRUE(is_listed_macro_path(QORString("/data/Macros/./x/../blur.scene"), listed));
    EXPECT_FALSE(is_listed_macro_path(QORString("/data/Macros/blur.scene/../../etc"), listed));
    EXPECT_FALSE(is_listed_macro_path(QORString(""), listed));
    EXPECT_FALSE(is_listed_macro_path(QORString("/data/Macros/blur.scene"), {}));
    // The lister is the macro library's once it is built (its own tests).
}

TEST_F(Drops, NodeTypesOfTheWindowsKindLandAtTheDropPoint) {
    NodeGraphCanvas& c = window->canvas_view();
    // The top-left corner of the window shows this world point.
    const Vector2 corner = c.canvas_to_world(Vector2(0, c.inq_device_rect().height()));
    ASSERT_TRUE(drop(FakeDrag::node_text("TestFilter "), 0, 0));
    EXPECT_EQ(nodes(), 2);
    CNode* last = nullptr;
    // The new node is appended to the graph's list, so the walk's last node is the dropped one.
    ListWalker w(graph.nodes());
    while (w.next() != nullptr) last = static_cast<CNode*>(w.current());
    // Snapped to the 8-unit grid.
    EXPECT_NEAR(last->position().x, corner.x, 4.0);
    // Rounding to the nearest multiple of 8 moves a coordinate by at most 4: 13 becomes 16, a
    // shift of 3.
    EXPECT_NEAR(last->position().y, corner.y, 4.0);
    EXPECT_NE(undo_text().find(text_of("scenegraph/UndoAddNode")), std::string::npos);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_EQ(over(FakeDrag::node_text("TestFilter")), kDropCopy);

    // Text naming no node class is not refused: nothing happens, no alert.
    EXPECT_TRUE(drop(FakeDrag::node_text("QORString")));
    EXPECT_TRUE(drop(FakeDrag::node_text("NoSuchClassAnywhere")));
    // Hovering offers nothing for an unknown class, although dropping the same text returns true.
    EXPECT_EQ(over(FakeDrag::node_text("NoSuchClassAnywhere")), 0);
    EXPECT_EQ(nodes(), 2);
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(Drops, RefusedDropsAlertAndAddNothing) {
    const std::string error = text_of("scenegraph/DropError");
    struct Case {
        const char* what;
        FakeDrag drag;
    };
    // With the kind set to XSNode, TestFilter becomes a class the window refuses. Macros stay
    // switched on, so the macro row fails for its path and not for the switch.
    window->drop_target().set_kind(QORString("XSNode"), true);
    std::string overlong(kMaxNodeDropText + 10, 'T');
    const Case cases[] = {
        {"a class not of the window's kind", FakeDrag::node_text("TestFilter")},
        {"a NUL inside the text", FakeDrag::node_text(std::string("TestFilter\0 x", 13))},
        {"overlong text", FakeDrag::node_text(overlong)},
        {"an unlisted macro path", FakeDrag::node_text("CNodeUniversalMacro /tmp/m.scene")},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the single alert expected below belongs to this row's
        // drop.
        alerts.texts.clear();
        EXPECT_FALSE(drop(c.drag)) << c.what;
        ASSERT_EQ(alerts.texts.size(), 1u) << c.what;
        EXPECT_EQ(alerts.texts[0], error) << c.what;
        EXPECT_EQ(alerts.titles[0], text_of("scenegraph/SceneGraphError")) << c.what;
    }
    EXPECT_EQ(nodes(), 1);
}

TEST_F(Drops, MacroScenesOnlyFromTheLibraryAndOnlyWhereMacrosAreTaken) {
    set_macro_path_lister([] { return std::vector<QORString>{QORString("/macros/m.scene")}; });
    // The path resolves to /macros/m.scene, the one listed, so it counts as a library scene
    // despite its spelling.
    const FakeDrag macro = FakeDrag::node_text("CNodeUniversalMacro /macros/sub/../m.scene");
    EXPECT_EQ(over(macro), kDropCopy);
    // The second argument switches macro scenes. With it off the drop is refused, yet hovering
    // still offers a copy because the class is itself a CNode. Under XSNode with macros off
    // neither reason holds and the offer is 0.
    window->drop_target().set_kind(QORString("CNode"), false);
    EXPECT_FALSE(drop(macro));
    EXPECT_EQ(over(macro), kDropCopy);  // the kind takes the class itself
    window->drop_target().set_kind(QORString("XSNode"), false);
    EXPECT_EQ(over(macro), 0);
    window->drop_target().set_kind(QORString("CNode"), true);
    EXPECT_TRUE(drop(macro));
    // Hovering raises no alert, so the one counted comes from the single refused drop.
    EXPECT_EQ(alerts.count(text_of("scenegraph/DropError")), 1);
}

TEST_F(Drops, ParameterNodesComeOnlyWithTheCurrentDragsToken) {
    DragRecord& record = DragRecord::instance();
    // The token names the view by this handle, so the window must be registered before the drag is
    // filled in. The registry is global, hence the removal at the end.
    const std::uint64_t handle = LiveViewRegistry::instance().add(window.get());
    SceneGraphDragSource source(record);
    // The class name goes into the drag record, not into the token, which holds just the process
    // id, the drag serial and the view handle. The drop has to look the class up in the record.
    const NodeDragToken token = source.fill(handle, "TestFilter", 7);
    FakeDrag good;
    good.formats[node_drag_format(kParamNodeFormat)] = make_param_node_payload(token);
    EXPECT_EQ(over(good), kDropCopy);
    EXPECT_TRUE(drop(good));
    EXPECT_EQ(nodes(), 2);

    struct Case {
        const char* what;
        NodeDragToken token;
    };
    // Each copy differs from the accepted token in one field, so each refusal can be put down to
    // that field.
    NodeDragToken stale = token, foreign = token, closed = token;
    stale.drag_serial -= 1;
    foreign.process_id += 1;
    closed.view_handle = handle + 1000;
    for (const Case& c : {Case{"an earlier drag", stale}, Case{"another process", foreign}, Case{"no view", closed}}) {
        FakeDrag d;
        d.formats[node_drag_format(kParamNodeFormat)] = make_param_node_payload(c.token);
        EXPECT_FALSE(drop(d)) << c.what;
    }
    // Four raw bytes, as an address would have been: refused.
    FakeDrag address;
    const unsigned char four[4] = {1, 2, 3, 4};
    address.formats[node_drag_format(kParamNodeFormat)] = make_drag_block(four, 4);
    EXPECT_FALSE(drop(address));
    // A record naming a class of another kind.
    source.fill(handle, "NoSuchClassAnywhere", 1);
    FakeDrag unknown;
    // The serial is read from the record after the second fill. Reusing the first token's serial
    // could get the drop refused as an earlier drag, and the class name would go untested.
    unknown.formats[node_drag_format(kParamNodeFormat)] =
        make_param_node_payload(NodeDragToken{token.process_id, record.drag_serial(), handle});
    EXPECT_FALSE(drop(unknown));
    EXPECT_EQ(nodes(), 2);
    LiveViewRegistry::instance().remove(handle);
}

TEST_F(Drops, ADroppedNodeWiresItselfToItsNeighbourInTheSameStep) {
    NodeGraphCanvas& c = window->canvas_view();
    // A point 48 units below the output node, which sits at the origin. It is already a multiple
    // of 8, so snapping should bring the node back to -48.
    const Vector2 d = c.world_to_canvas(Vector2(0, -48));
    // Turns the upward canvas y into the downward window y: in a canvas 300 high, canvas y 100 is
    // window y 200.
    ASSERT_TRUE(drop(FakeDrag::node_text("TestFilter"), int(d.x), int(c.inq_device_rect().height() - d.y)));
    CNode* out = graph.output_node();
    ASSERT_EQ(out->input_channel(0)->connection_count(), 1);
    CNode* added = out->input_channel(0)->connection(0)->source()->node();
    EXPECT_NEAR(added->position().y, -48, 4.0);
    // One undo must take back both the node and its wire, which shows that the drop recorded them
    // as a single step.
    history.undo();
    EXPECT_EQ(nodes(), 1);
    EXPECT_EQ(out->input_channel(0)->connection_count(), 0);
}
