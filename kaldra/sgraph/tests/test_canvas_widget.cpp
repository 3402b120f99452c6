/*
 * Drives a scene-graph canvas through Qt pointer events sent to its host widget, and checks
 * cursor, status text, selection, dragging and undo. The Window fixture connects graph, recorder,
 * canvas, glyph manager, select tool and widget, and point() turns world positions into the widget
 * points that the events need. The test is one continuous session: the band replaces the selection
 * left by the clicks, and the drag moves what the band selected, so its stages cannot be reordered
 * freely.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "DisplayGrid.h"
#include "GraphicEvent.h"
#include "NodeGraphCanvas.h"
#include "QORCursor.h"
#include "QtTestEnv.h"
#include "SceneGraphSelectTool.h"
#include "SgraphTestSupport.h"
#include "ToolController.h"

using namespace testsupport;

namespace {

// Makes no tools of its own; the fixture creates the select tool and hands it to the canvas
// directly.
struct OneTool : ToolController {
    GraphicTool* create_tool(int) override { return nullptr; }
};

// Twenty node glyphs on a scene-graph canvas in a widget, driven by pointer events.
struct Window : ::testing::Test {
    Window() {
        register_test_data_types();
        graph.set_change_recorder(&recorder);
        widget.resize(800, 600);
        widget.set_graphic_canvas(&canvas);
        canvas.attach(nullptr);
        canvas.set_manager(&manager);
        canvas.set_event_handler(&controller);
        tool = new SceneGraphSelectTool(&canvas, &manager);
        canvas.set_tool(tool);
        for (int j = 0; j < 4; ++j) {
            // A glyph's index is 5 * j + i, with x running from -300 to 220 and y from -300 to 0.
            // Index 7, for example, is j = 1, i = 2, at (-40, -200).
            for (int i = 0; i < 5; ++i) {
                CNode* n = add<TestFilter>(graph, "n");
                n->set_position(Vector2(-300 + 130 * i, -300 + 100 * j));
                NodeGlyph* g = make_node_glyph(QORString(n->class_name()), n, &manager);
                canvas.add_graphic(g);
                glyphs.push_back(g);
            }
        }
    }
    // Takes the links apart while both ends still exist. Members are destroyed in reverse order of
    // declaration, so without this the widget, canvas and graph would still be joined to objects
    // during their destruction; the graph, declared first, even outlives the recorder it points
    // to.
    ~Window() override {
        canvas.set_tool(nullptr);
        canvas.set_event_handler(nullptr);
        canvas.clear_graphics();
        widget.set_graphic_canvas(nullptr);
        graph.set_change_recorder(nullptr);
    }
    // The widget point (y down) of a world point.
    QPoint point(const Vector2& world) const {
        // Canvas y grows upwards and widget y downwards, hence the subtraction: in a widget 600
        // high, canvas y 10 becomes widget y 590.
        const Vector2 d = canvas.world_to_canvas(world);
        return QPoint(int(std::lround(d.x)), widget.height() - int(std::lround(d.y)));
    }
    int selected() const {
        int n = 0;
        for (NodeGlyph* g : glyphs) n += g->is_selected();
        return n;
    }

    // Order matters here: the recorder takes a reference to the history, and the manager takes
    // pointers to the graph and the canvas, so those are declared before their users.
    CNodeGraph graph;
    ChangeManager history{20};
    ChangeRecorder recorder{history};
    NodeGraphCanvas canvas;
    SceneGraphGlyphManager manager{&graph, &canvas};
    CanvasHostWidget widget;
    OneTool controller;
    SceneGraphSelectTool* tool = nullptr;
    std::vector<NodeGlyph*> glyphs;
};

}  // namespace

TEST_F(Window, HoverClickBandAndDragByPointerEvents) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Hovering a channel: the channel cursor and the channel's tooltip.
    const CNodeChannel& in = *glyphs[0]->node()->input_channel(0);
    // The channel's rectangle is relative to its node, so the glyph's position is added to get a
    // world point.
    QTest::mouseMove(&widget, point(in.rect().centre() + glyphs[0]->position()));
    EXPECT_EQ(tool->cursor_state(), 1);
    EXPECT_NE(tool->inq_cursor(), nullptr);
    EXPECT_EQ(std::string(manager.status().text.c_str()), std::string(QORMessage("scenegraph/Channel").text.c_str()));
    // Over the middle of a box: the arrow and the node's tooltip.
    QTest::mouseMove(&widget, point(glyphs[7]->position()));
    EXPECT_EQ(tool->cursor_state(), 7);
    EXPECT_EQ(std::string(manager.status().text.c_str()),
              std::string(QORMessage("scenegraph/NodeNamed", MessageText("Filter"), MessageText("n")).text.c_str()));

    // A click selects one node, a Shift-click adds another.
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, point(glyphs[3]->position()));
    EXPECT_TRUE(glyphs[3]->is_selected());
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::ShiftModifier, point(glyphs[4]->position()));
    EXPECT_EQ(selected(), 2);

    // A band from empty space around the first two columns of the first two rows.
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, point({-370, -360}));
    QTest::mouseMove(&widget, point({-150, -150}));
    QTest::mouseMove(&widget, point({-110, -150}));
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, point({-110, -150}));
    EXPECT_EQ(selected(), 4);
    for (int i : {0, 1, 5, 6}) EXPECT_TRUE(glyphs[i]->is_selected()) << i;

    // Dragging one of them drags all four, each onto the canvas grid; undo
    // puts them back.
    const Vector2 before = glyphs[5]->node()->position();
    // Glyph 5 is checked although glyph 0 is the one pressed, which shows that the offset reaches
    // the rest of the selection and that the result is snapped from the node's own old position.
    const Vector2 snapped = canvas.inq_grid()->snap(before + Vector2(40, 20));
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, point(glyphs[0]->position()));
    QTest::mouseMove(&widget, point(glyphs[0]->position() + Vector2(20, 10)));
    QTest::mouseMove(&widget, point(glyphs[0]->node()->position() + Vector2(40, 20)));
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, point(glyphs[0]->node()->position() + Vector2(40, 20)));
    EXPECT_EQ(glyphs[5]->node()->position().x, snapped.x);
    EXPECT_EQ(glyphs[5]->node()->position().y, snapped.y);
    // Guards the test itself: if the unsnapped place already lay on the grid, the checks above
    // would pass without any snapping.
    EXPECT_NE(snapped.x, before.x + 40);
    // Glyph 9 is in the last column, outside the band, so it must stay at x = 220.
    EXPECT_EQ(glyphs[9]->node()->position().x, -300 + 130 * 4);
    // A single undo has to bring back the node's position and the glyph's as well, so one
    // coordinate of each is checked.
    history.undo();
    EXPECT_EQ(glyphs[5]->node()->position().x, before.x);
    EXPECT_EQ(glyphs[5]->position().y, before.y);
    EXPECT_EQ(tool->cursor_state(), 7);
}
