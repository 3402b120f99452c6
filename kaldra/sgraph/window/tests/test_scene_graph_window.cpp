// The scene-graph window on the offscreen platform: attaching and detaching
// graphs, adding nodes as a drop does, removing them with their wires
// bridged, and the picture checked by pixel probes.
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiSubWindow>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <limits>

#include "AlertHandler.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ConnectionGlyph.h"
#include "NodeGlyphBody.h"
#include "NodeGraphCanvas.h"
#include "QORApp.h"
#include "QORClass.h"
#include "QtApplication.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "QORScene.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "SgraphTestSupport.h"
#include "TempFolder.h"
#include "ViewLevelGlyph.h"
#include "ShownWindow.h"

using namespace testsupport;

namespace {

// A node class whose factory makes three nodes per drop.
class TestTriple : public TestNodeBase {
    // One drop of this class calls the factory three times, which lets the tests see how a drop
    // with several nodes is placed, undone or stopped midway.
    CNODE_DECLARE_CLASS(TestTriple)
public:
    TestTriple() = default;
    // The class has no data of its own to read, so the stream goes straight to the base.
    explicit TestTriple(QORIStream& in) : TestNodeBase(in) {}
    // Shared by all tests in the program, so it must be set to zero before a drop; otherwise the
    // group of three could end early.
    static inline int made = 0;
};

// The count goes up before the test, so calls 1 and 2 ask for another node and call 3 ends the
// drop. The flag is written only if the caller passed a place for it.
CNode* make_triple(CNodeGraph*, unsigned char* more) {
    ++TestTriple::made;
    if (more != nullptr) *more = TestTriple::made % 3 != 0;
    return new TestTriple;
}

// The factory is given as the last argument, which is how a drop gets to make_triple.
CNODE_DEFINE_CLASS_COMMON(TestTriple, "CNode", -1, "Triple", 20, false, 1, 1, 100, &make_triple)

// Nodes after the first n of a drop must land on a wire.
struct PickyWindow : SceneGraphWindow {
    // The count rises before it is compared, so with free_nodes at 2 the questions 1 and 2 answer
    // false and the third answers true. It is mutable because the question is a const method.
    int free_nodes = 0;
    mutable int asked = 0;
    bool needs_connection(const CNode&) const override { return ++asked > free_nodes; }
};

struct Shown : ShownWindow {
    // Starts each test at the beginning of a group of three, whatever an earlier test left in the
    // counter.
    Shown() { TestTriple::made = 0; }
};

}  // namespace

TEST_F(Shown, AttachShowsVisibleNodesBeforeTheirWiresAndDetachLeavesNothing) {
    CNode* a = node<TestSource>("a", {0, 0});
    CNode* b = node<TestFilter>("b", {0, 100});
    CNode* c = node<TestFilter>("c", {0, 200});
    CNode* hidden = node<TestFilter>("h", {100, 100});
    wire(graph, a, b);
    wire(graph, b, c);
    wire(graph, a, hidden);
    hidden->set_group_node(b);
    // The node is both given its group node and marked as inside the group, and so gets no glyph
    // of its own.
    hidden->set_in_group(true);
    graph.set_output_node(c);

    window->set_graph(nullptr, &graph);
    EXPECT_EQ(glyphs_of_kind(NodeGlyph::static_kind_id()), 3);
    // All three wires are shown, including the one to the hidden node, so the number of wires does
    // not follow from the visible nodes alone.
    EXPECT_EQ(glyphs_of_kind(ConnectionGlyph::static_kind_id()), 3);
    EXPECT_EQ(hidden->graph_glyph(), nullptr);
    // Every node glyph comes before every wire.
    bool wire_seen = false;
    // The flag is updated after the check, so a node fails the test only if a wire came earlier in
    // the list.
    for (DisplayGraphic* d = window->canvas_view().inq_display_list().first(); d != nullptr; d = d->next()) {
        const bool is_wire = dynamic_cast<ConnectionGlyph*>(d) != nullptr;
        if (dynamic_cast<NodeGlyph*>(d) != nullptr) {
            EXPECT_FALSE(wire_seen);
        }
        wire_seen = wire_seen || is_wire;
    }
    EXPECT_EQ(window->canvas_view().inq_view_level(0), 1);
    const DisplayGrid* grid = window->canvas_view().inq_grid();
    ASSERT_NE(grid, nullptr);

    // Page borders on and off: the glyph goes on the canvas and comes off.
    const int before = display_count();
    window->show_page_borders(true);
    EXPECT_EQ(display_count(), before + 1);
    // The nodes reach above the first row's top edge at y = 60: two rows.
    EXPECT_EQ(window->page_grid()->columns(), 1);
    EXPECT_EQ(window->page_grid()->rows(), 2);
    window->show_page_borders(false);
    EXPECT_EQ(display_count(), before);

    window->detach_graph();
    // Zero covers everything on the display list, not just the glyphs of nodes and wires.
    EXPECT_EQ(display_count(), 0);
    for (CNode* n : {a, b, c}) EXPECT_EQ(n->graph_glyph(), nullptr);
    QORLinkedList wires(false);
    // The wires themselves outlive the detach, so each must have dropped its pointer to a glyph
    // that is gone. The wire to the hidden node is among those listed.
    a->output_connections(wires);
    ListWalker w(wires);
    while (w.next() != nullptr) EXPECT_EQ(static_cast<CNodeConnection*>(w.current())->graph_glyph(), nullptr);
}

TEST_F(Shown, AThousandNodesAttachAndDetachCleanly) {
    CNode* previous = nullptr;
    std::vector<CNode*> nodes;
    for (int i = 0; i < 1000; ++i) {
        // Forty nodes to a row; the row uses integer division on purpose. Node 85 lands in column
        // 5 of row 2, at (600, 160).
        CNode* n = node<TestFilter>("n", {double(i % 40) * 120, double(i / 40) * 80});
        if (previous != nullptr) wire(graph, previous, n);
        nodes.push_back(n);
        previous = n;
    }
    graph.set_output_node(previous);
    const auto start = std::chrono::steady_clock::now();
    window->set_graph(nullptr, &graph);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The time is only printed and has no limit, so a slow machine cannot fail the test.
    std::printf("attaching 1000 nodes and 999 wires: %.1f ms\n", ms);
    // 1000 nodes and the 999 wires between neighbours; nothing else may be on the list at this
    // level.
    EXPECT_EQ(display_count(), 1999);
    window->detach_graph();
    EXPECT_EQ(display_count(), 0);
    for (CNode* n : nodes) ASSERT_EQ(n->graph_glyph(), nullptr);
    // Attaching again after a detach shows the graph again.
    window->set_graph(nullptr, &graph);
    EXPECT_EQ(display_count(), 1999);
}

// The view-level glyph is the canvas's own, on its display list at levels 2
// and 3: letting the graph go must not delete it with the graph's glyphs.
TEST_F(Shown, DetachingAtEachViewLevelKeepsTheLevelGlyph) {
    CNode* a = node<TestSource>("a", {0, 0});
    CNode* b = node<TestFilter>("b", {0, 120});
    wire(graph, a, b);
    graph.set_output_node(b);
    for (int level : {1, 2, 3}) {
        window->set_graph(nullptr, &graph);
        // The pointer is kept to show later that the glyph is the same object and not a new one
        // made after the detach.
        ViewLevelGlyph* levels = window->canvas_view().view_level_glyph();
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(window->set_view_level(level), level);
        window->detach_graph();
        EXPECT_EQ(display_count(), 0) << level;
        EXPECT_EQ(window->canvas_view().view_level_glyph(), levels) << level;
        // The glyph is alive but off the canvas, so the next attach can put it back.
        EXPECT_EQ(levels->inq_canvas(), nullptr) << level;
        // Attached again, every level still shows with the same glyph.
        window->set_graph(nullptr, &graph);
        for (int again : {3, 2, 1}) EXPECT_EQ(window->set_view_level(again), again) << level;
        EXPECT_EQ(glyphs_of_kind(NodeGlyph::static_kind_id()), 2) << level;
        // Goes back to the level under test, so the second detach happens there too and not at
        // level 1, where the inner loop ended.
        window->set_view_level(level);
        window->detach_graph();
    }
}

TEST_F(Shown, AddingNodesAsOneStep) {
    CNode* a = node<TestSource>("a", {0, 0});
    graph.set_output_node(a);
    window->set_graph(nullptr, &graph);
    // The prototype only tells which class to add; the nodes that join the graph come from the
    // class's factory.
    TestTriple prototype;
    CNode* last = window->add_node(&prototype, {13, 41});
    ASSERT_NE(last, nullptr);
    // The source that was there and the three from the factory.
    EXPECT_EQ(graph.nodes().count(), 4);
    EXPECT_EQ(glyphs_of_kind(NodeGlyph::static_kind_id()), 4);
    // Side by side along x, each one box height plus 16 on, on the grid.
    const double step = last->box_rect().height() + 16;
    // The drop point is rounded to the grid of 8: y goes from 41 to 40, and x from 13 to 16.
    EXPECT_DOUBLE_EQ(last->position().y, 40);
    // The last node is the third, so it is two steps on. A step need not be a multiple of 8, and
    // rounding to the grid moves the node a little, hence the tolerance.
    EXPECT_NEAR(last->position().x, 16 + 2 * step, 8.0);
    EXPECT_EQ(std::fmod(last->position().x, 8.0), 0.0);
    EXPECT_EQ(undo_text().find(text_of("scenegraph/UndoAddNodes")) != std::string::npos, true) << undo_text();
    // One undo takes away all three nodes and leaves the source.
    history.undo();
    EXPECT_EQ(graph.nodes().count(), 1);
    EXPECT_EQ(glyphs_of_kind(NodeGlyph::static_kind_id()), 1);
}

TEST(SceneGraphWindowErrors, ANodeOffAWireCommitsTheDropSoFarThenAlerts) {
    test_app();
    register_test_data_types();
    CNodeGraph graph;
    ChangeManager history{50};
    ChangeRecorder recorder{history};
    graph.set_change_recorder(&recorder);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped{&alerts};
    {
        PickyWindow window;
        // The first two nodes may stand free, and the third must land on a wire, which this empty
        // graph cannot offer.
        window.free_nodes = 2;
        window.set_graph(nullptr, &graph);
        // This test does not use the fixture that resets the counter, so it does so itself.
        TestTriple::made = 0;
        TestTriple prototype;
        // The result is null although two nodes were placed, so a caller cannot take null to mean
        // that the graph is unchanged.
        EXPECT_EQ(window.add_node(&prototype, {0, 0}), nullptr);
        EXPECT_EQ(alerts.count(QORMessage("scenegraph/MustDropOntoConnection").text.c_str()), 1);
        EXPECT_EQ(graph.nodes().count(), 2);
        QORMessage m(nullptr);
        ASSERT_TRUE(history.can_undo(&m));
        EXPECT_NE(std::string(m.text.c_str()).find(QORMessage("scenegraph/UndoAddNodes").text.c_str()), std::string::npos);
        // One undo takes both placed nodes away: nothing was left pending.
        history.undo();
        EXPECT_EQ(graph.nodes().count(), 0);
        EXPECT_FALSE(history.can_undo());
    }
    // The recorder was declared after the graph and is destroyed before it, so the graph must let
    // go of it first.
    graph.set_change_recorder(nullptr);
}

TEST_F(Shown, RemovingANodeBridgesItsWiresAndOneUndoRestoresThePicture) {
    CNode* a1 = node<TestSource>("a1", {-100, 0});
    CNode* a2 = node<TestSource>("a2", {100, 0});
    CNode* m = node<TestMix>("m", {0, 120});
    // Kept as its own type because the switch for several wires is set through it below.
    auto* c = node<TestFilter>("c", {0, 240});
    CNode* r = node<sgtest::CNodeUniversalReceiver>("r", {200, 240});
    // Removing m gives this single input two wires, one from each source, so it has to accept more
    // than one.
    c->accepts_several = true;
    wire(graph, a1, m, 0);
    wire(graph, a2, m, 1);
    wire(graph, m, c);
    wire(graph, m, r);
    graph.set_output_node(c);
    window->set_graph(nullptr, &graph);
    show();
    const QImage before = picture();

    window->remove_node(m);
    // Closes the removal and its bridging as one step, which the single undo below takes back
    // whole.
    graph.commit_changes(QORMessage("scenegraph/UndoRemoveNode").text);
    EXPECT_EQ(graph.nodes().find_link(m), nullptr);
    // The channel belongs to c, which is never removed, so the pointer holds through the removal
    // and the undo.
    CNodeChannel* in = c->input_channel(0);
    ASSERT_EQ(in->connection_count(), 2);
    // The bridged wires come in the order of m's inputs: a1 was on the first, a2 on the second.
    EXPECT_EQ(in->connection(0)->source()->node(), a1);
    EXPECT_EQ(in->connection(1)->source()->node(), a2);
    for (int i = 0; i < 2; ++i) EXPECT_NE(in->connection(i)->graph_glyph(), nullptr);
    // The receiver's link is broken, not bridged.
    EXPECT_EQ(r->input_channel(0)->connection_count(), 0);
    EXPECT_NE(picture(), before);

    history.undo();
    EXPECT_NE(graph.nodes().find_link(m), nullptr);
    EXPECT_EQ(in->connection_count(), 1);
    EXPECT_EQ(in->connection(0)->source()->node(), m);
    EXPECT_EQ(r->input_channel(0)->connection_count(), 1);
    EXPECT_EQ(m->input_channel(1)->connection(0)->source()->node(), a2);
    const QImage after = picture();
    // Compares every pixel, so a wire or box restored in a slightly different place would show up;
    // the picture is saved only if they differ.
    EXPECT_EQ(after, before);
    if (after != before) after.save(QStringLiteral(KALDRA_TEST_OUTPUT "/sgraph_remove_undo.png"));
}

TEST_F(Shown, PictureShowsEachBoxInItsCategoryColourAndEveryWire) {
    CNode* a = node<TestSource>("a", {-150, 60});
    CNode* b = node<TestAffine>("b", {0, 200});
    CNode* c = node<TestFilter>("c", {150, 340});
    wire(graph, a, b);
    wire(graph, b, c);
    graph.set_output_node(c);
    window->set_graph(nullptr, &graph);
    show();
    const QImage image = picture();
    // Saving does not create folders, so the output folder is made first.
    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    EXPECT_TRUE(image.save(QStringLiteral(KALDRA_TEST_OUTPUT "/sgraph_window.png")));
    for (CNode* n : {a, b, c}) {
        auto* g = static_cast<NodeGlyph*>(n->graph_glyph());
        ASSERT_NE(g, nullptr);
        const NodeGlyphBody& body = *g->body();
        // Positions are box centres, so half the size leads to a corner and 4 units lead back
        // inside. A box of 80 by 24 is probed at (-36, -8) from its centre.
        const Vector2 probe = n->position() + Vector2(-body.x_extent() / 2 + 4, -body.y_extent() / 2 + 4);
        EXPECT_TRUE(same_colour(at_world(image, probe), body.category_colour(*n))) << n->name().c_str();
    }
    for (DisplayGraphic* d = window->canvas_view().inq_display_list().first(); d != nullptr; d = d->next()) {
        auto* w = dynamic_cast<ConnectionGlyph*>(d);
        if (w == nullptr) continue;
        const CNodeConnection* k = w->connection();
        // Wire ends are given relative to their node, so the node's position is added to compare
        // them with the glyph.
        const Vector2 from = k->source()->wire_end(0, false) + k->source()->node()->position();
        const Vector2 to = k->target()->wire_end(0, false) + k->target()->node()->position();
        // The wire joins its two slots and is red along its length.
        EXPECT_DOUBLE_EQ(w->source_end().x, from.x);
        EXPECT_DOUBLE_EQ(w->target_end().y, to.y);
        for (double t : {0.25, 0.5, 0.75}) EXPECT_TRUE(near_colour(image, from.lerp(to, t), 0xFF0000)) << t;
    }
}

TEST(SceneSetGraphWindow, AnOpenedSceneShowsItsGraphAndClosingCancelsAWireDrag) {
    test_app();
    register_test_data_types();
    // Must come before the window set is made, since that is when the scene's graph view is
    // created.
    SceneSetGraphWindow::install();
    QORScene scene;
    ASSERT_NE(scene.graph(), nullptr);
    CNode* a = add<TestSource>(*scene.graph(), "a");
    CNode* b = add<TestFilter>(*scene.graph(), "b");
    b->set_position({0, 200});
    wire(*scene.graph(), a, b);
    scene.graph()->set_output_node(b);
    {
        SceneWindowSet set(&scene, "shot");
        auto* view = dynamic_cast<SceneSetGraphWindow*>(set.graph_view());
        ASSERT_NE(view, nullptr);
        SceneGraphWindow& w = view->window();
        EXPECT_EQ(std::string(w.title().c_str()), "Scene Graph - shot");
        ASSERT_NE(b->graph_glyph(), nullptr);
        auto* wire_glyph = static_cast<ConnectionGlyph*>(b->input_channel(0)->connection(0)->graph_glyph());
        ASSERT_NE(wire_glyph, nullptr);
        // Grab the wire just off its target end and pull it away.
        const Vector2 d = wire_glyph->source_end() - wire_glyph->target_end();
        GraphicEvent e;
        e.kind = GraphicEvent::kButtonDown;
        e.canvas = &w.canvas_view();
        // The direction is scaled to a length of 14, so the press lies 14 units along the wire
        // from its target end, whatever the wire's length.
        e.position = wire_glyph->target_end() + d * (14.0 / d.length());
        w.select_tool()->press(e);
        e.kind = GraphicEvent::kDrag;
        e.position = {150, 100};
        w.select_tool()->drag(e);
        // No release was sent, so the scene is detached in the middle of the drag. The connection
        // must survive it, and only the glyphs go.
        set.detach_scene();
        EXPECT_EQ(b->graph_glyph(), nullptr);
        EXPECT_EQ(b->input_channel(0)->connection_count(), 1);
        EXPECT_EQ(b->input_channel(0)->connection(0)->graph_glyph(), nullptr);
    }
    // The maker is global to the program; it is cleared so that later tests do not get this
    // window.
    set_scene_graph_window_maker(nullptr);
}

// The graph opened in the program's frame, whose MDI child is sized only
// after the graph is attached: every node box lies inside the canvas.
TEST(SceneSetGraphWindow, FirstViewInTheMainFrameShowsEveryNodeBox) {
    test_app();
    register_test_data_types();
    // The settings folder is switched to an empty one before the application starts, so settings
    // saved on the machine cannot change the frame's layout.
    TempFolder prefs;
    ::setenv("XDG_CONFIG_HOME", prefs.path.c_str(), 1);
    QORApp app(&test_app());
    ASSERT_TRUE(app.create_main_frame("IDR_KALDRA_MENU"));
    app.finish_start_up();
    pump_events_for(20);
    SceneSetGraphWindow::install();
    struct Case {
        const char* what;
        Vector2 at[3];
        bool fits;  // else only the output node's box need show
    };
    const Case cases[] = {
        {"all at the origin", {{0, 0}, {0, 0}, {0, 0}}, true},
        {"around the origin", {{-120, 40}, {0, 0}, {120, -60}}, true},
        {"far from the origin", {{2000, 1500}, {2100, 1440}, {2200, 1380}}, true},
        {"below the home view", {{-100, -900}, {0, -960}, {100, -1020}}, true},
        {"wider than the window", {{-3000, 0}, {0, -40}, {3000, -80}}, false},
    };
    for (const Case& c : cases) {
        QORScene scene;
        ASSERT_NE(scene.graph(), nullptr);
        CNode* a = add<TestSource>(*scene.graph(), "a");
        CNode* b = add<TestAffine>(*scene.graph(), "b");
        CNode* o = add<TestFilter>(*scene.graph(), "c");
        wire(*scene.graph(), a, b);
        wire(*scene.graph(), b, o);
        scene.graph()->set_output_node(o);
        // The nodes are placed before the window set opens, because the first view is what is
        // being tested.
        for (int i = 0; CNode* n : {a, b, o}) n->set_position(c.at[i++]);
        SceneWindowSet set(&scene, "first");
        auto* view = dynamic_cast<SceneSetGraphWindow*>(set.graph_view());
        ASSERT_NE(view, nullptr);
        SceneGraphWindow& w = view->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget()));
        // Window sizes arrive as events and may ask for another redraw, so drawing and event
        // handling take turns for a few rounds until the layout has settled.
        for (int i = 0; i < 3; ++i) {
            CanvasRedrawQueue::instance().flush();
            pump_events_for(10);
        }
        // Asks for a full redraw at the final size, so the picture holds nothing drawn for an
        // earlier one.
        w.canvas_view().damage();
        CanvasRedrawQueue::instance().flush();
        const QImage image = w.widget()->front().copy();
        // Canvas points are used as pixel positions below, which works only if the picture and the
        // widget have the same size.
        ASSERT_EQ(image.size(), w.widget()->size()) << c.what;
        for (CNode* n : {a, b, o}) {
            auto* g = static_cast<NodeGlyph*>(n->graph_glyph());
            ASSERT_NE(g, nullptr);
            if (!c.fits && n != o) continue;
            const double ex = g->body()->x_extent() / 2 - 4, ey = g->body()->y_extent() / 2 - 4;
            // Each corner of the box, just inside it, is drawn on the canvas.
            for (const Vector2& corner : {Vector2(-ex, -ey), Vector2(ex, -ey), Vector2(-ex, ey), Vector2(ex, ey)}) {
                const Vector2 d = w.canvas_view().world_to_canvas(n->position() + corner);
                // The canvas counts y upwards and the image counts rows downwards: at a height of
                // 600, canvas y 0 is row 599.
                const int x = int(d.x), y = image.height() - 1 - int(d.y);
                ASSERT_TRUE(image.valid(x, y)) << c.what << ": " << n->name().c_str() << " at " << x << ", " << y;
                // The mask removes the alpha byte, so only the colour is compared; white means
                // that nothing was drawn there.
                EXPECT_NE(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << c.what << ": " << n->name().c_str();
            }
        }
        // The graph leaves the window while the scene still exists, before the next case builds a
        // new one.
        set.detach_scene();
    }
    set_scene_graph_window_maker(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Shown, HostileNodePositionsGiveABoundedPageGrid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    node<TestSource>("far", {-1e30, 1e30});
    // A comparison with NaN is false, so such a position can slip past a plain limit check; the
    // huge one tests the limit itself.
    node<TestSource>("nan", {nan, nan});
    graph.set_output_node(node<TestFilter>("out", {0, 0}));
    window->set_graph(nullptr, &graph);
    const auto start = std::chrono::steady_clock::now();
    window->show_page_borders(true);
    // Drawing is part of the measured time, since a grid with too many pages would cost its time
    // there as well.
    picture();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LE(window->page_grid()->columns(), PageGrid::kMaxPagesAlong);
    EXPECT_LE(window->page_grid()->rows(), PageGrid::kMaxPagesAlong);
}
