// The program in the test process: edits made with the pointer in the
// scene-graph window are undo steps of the Edit menu and mark the scene
// changed, and closing or quitting asks before changes are lost.
#include "ProgramSession.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ConnectionGlyph.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtMenuModel.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"

namespace {

std::string text_of(const char* key, const char* p0 = nullptr) {
    return (p0 ? QORMessage(key, QORString(p0)) : QORMessage(key)).text.c_str();
}

// The scene-graph window of the current scene, worked with the mouse on its canvas widget.
struct GraphHand {
    SceneGraphWindow& window;

    CanvasHostWidget& widget() const { return *window.widget(); }
    QPoint at(const Vector2& world) const {
        const Vector2 d = window.canvas_view().world_to_canvas(world);
        return QPoint(int(std::lround(d.x)), widget().height() - int(std::lround(d.y)));
    }
    bool shows(const Vector2& world) const { return widget().rect().adjusted(4, 4, -4, -4).contains(at(world)); }
    void send(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons held) const {
        QMouseEvent e(type, QPointF(p), QPointF(widget().mapToGlobal(p)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(window.widget(), &e);
    }
    // Press, four moves and release, as a person drags.
    void drag(const Vector2& from, const Vector2& to, Qt::MouseButton button = Qt::LeftButton) const {
        const QPoint a = at(from), b = at(to);
        send(QEvent::MouseButtonPress, a, button, button);
        for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, a + (b - a) * i / 4, Qt::NoButton, button);
        send(QEvent::MouseButtonRelease, b, button, Qt::NoButton);
    }
    void click(const Vector2& where) const { drag(where, where); }

    // A node glyph in sight whose box centre, also when moved by the offset,
    // lies in no node glyph before it (those would take the press).
    NodeGlyph* node_to_move(const Vector2& by) const {
        std::vector<NodeGlyph*> before;
        for (DisplayGraphic* d = window.canvas_view().inq_display_list().first(); d; d = d->next()) {
            auto* g = dynamic_cast<NodeGlyph*>(d);
            if (!g) continue;
            const Vector2 c = box_centre(*g);
            bool covered = false;
            for (NodeGlyph* o : before) covered = covered || o->bounds().contains(c);
            if (!covered && shows(c) && shows(c + by)) return g;
            before.push_back(g);
        }
        return nullptr;
    }
    static Vector2 box_centre(const NodeGlyph& g) { return g.node()->box_rect().centre() + g.node()->position(); }
    bool clear_of_nodes(const Vector2& p, double margin) const {
        for (DisplayGraphic* d = window.canvas_view().inq_display_list().first(); d; d = d->next()) {
            auto* g = dynamic_cast<NodeGlyph*>(d);
            if (!g) continue;
            QORRectangle r = g->bounds();
            r.inflate(margin);
            if (r.contains(p)) return false;
        }
        return true;
    }
    // A shown wire with a point just off its target end that no node takes.
    ConnectionGlyph* grabbable_wire(Vector2& grip) const {
        for (DisplayGraphic* d = window.canvas_view().inq_display_list().first(); d; d = d->next()) {
            auto* w = dynamic_cast<ConnectionGlyph*>(d);
            if (!w || w->is_hidden() || w->choose_style() != ConnectionGlyph::kOrdinary) continue;
            const Vector2 along = w->source_end() - w->target_end();
            if (along.length() < 40) continue;
            grip = w->target_end() + along * (14.0 / along.length());
            if (clear_of_nodes(grip, 2) && shows(grip)) return w;
        }
        return nullptr;
    }
    // A point of the window far from every node and wire end.
    bool empty_spot(Vector2& spot) const {
        const QORRectangle v = window.canvas_view().inq_world_rect();
        for (double y = v.min_y() + 20; y < v.max_y() - 20; y += 8)
            for (double x = v.min_x() + 20; x < v.max_x() - 20; x += 8)
                if (clear_of_nodes(Vector2(x, y), 40)) {
                    spot = Vector2(x, y);
                    return true;
                }
        return false;
    }
};

class UndoSession : public ProgramSession {
protected:
    void TearDown() override {
        ProgramSession::TearDown();
        SceneController::app_change_manager().clear();
    }
    SceneWindowSet& set() const { return *app->scene_window_set(); }
    GraphHand hand() const {
        auto* view = dynamic_cast<SceneSetGraphWindow*>(set().graph_view());
        EXPECT_NE(view, nullptr);
        return GraphHand{view->window()};
    }
    std::string undo_item() { return menu_item(57643); }
    std::string redo_item() { return menu_item(57644); }
    // A node of the sample moved by the select tool.
    NodeGlyph* move_a_node(const Vector2& by) {
        GraphHand h = hand();
        NodeGlyph* g = h.node_to_move(by);
        if (!g) return nullptr;
        const Vector2 from = GraphHand::box_centre(*g);
        h.drag(from, from + by);
        settle();
        return g;
    }
};

std::string undo_text(const char* key) { return "+" + text_of("base/NTMenuUndo", text_of(key).c_str()); }
std::string redo_text(const char* key) { return "+" + text_of("base/NTMenuRedo", text_of(key).c_str()); }

}  // namespace

// A node moved and a wire pulled off its input with the select tool: two
// named steps; Undo takes both back and the window shows the graph as it was;
// Redo brings the move back. Close asks, and only discarding closes.
TEST_F(UndoSession, GraphEditsAreNamedStepsAndCloseAsksBeforeDiscarding) {
    ASSERT_TRUE(open(sample_copy()));
    GraphHand h = hand();
    const QImage picture = h.widget().front().copy();
    ASSERT_FALSE(app->current_scene()->is_modified());
    set().xsheet_window().edited = false;
    ASSERT_NE(h.node_to_move(Vector2(48, -40)), nullptr);
    CNode* node = h.node_to_move(Vector2(48, -40))->node();
    const Vector2 before = node->position();

    ASSERT_EQ(move_a_node(Vector2(48, -40)), node->graph_glyph());
    const Vector2 after_move = node->position();
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoMoveNodes"));

    Vector2 grip, spot;
    ConnectionGlyph* wire = h.grabbable_wire(grip);
    ASSERT_NE(wire, nullptr);
    ASSERT_TRUE(h.empty_spot(spot));
    CNodeChannel* input = wire->connection()->target();
    CNodeChannel* source = wire->connection()->source();
    const int wires_in = input->connection_count();
    h.drag(grip, spot);
    settle();
    ASSERT_EQ(input->connection_count(), wires_in - 1) << "the wire was pulled off its input";
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoBreakConnection"));
    EXPECT_TRUE(app->current_scene()->is_modified());
    EXPECT_TRUE(set().xsheet_window().edited);
    EXPECT_NE(h.widget().front(), picture);

    choose(57643);  // Edit > Undo: the wire comes back
    EXPECT_EQ(input->connection_count(), wires_in);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoMoveNodes"));
    EXPECT_EQ(redo_item(), redo_text("scenegraph/UndoBreakConnection"));
    choose(57643);  // and the node goes back
    EXPECT_EQ(node->position().x, before.x);
    EXPECT_EQ(node->position().y, before.y);
    bool wired_back = false;
    for (int i = 0; i < input->connection_count(); ++i) wired_back = wired_back || input->connection(i)->source() == source;
    EXPECT_TRUE(wired_back);
    EXPECT_EQ(undo_item(), "-" + text_of("base/NTMenuUndo", ""));
    EXPECT_EQ(h.widget().front(), picture) << "the window shows the graph as it was opened";

    choose(57644);  // Edit > Redo: the move again
    EXPECT_EQ(node->position().x, after_move.x);
    EXPECT_EQ(node->position().y, after_move.y);
    EXPECT_EQ(input->connection_count(), wires_in);
    EXPECT_EQ(redo_item(), redo_text("scenegraph/UndoBreakConnection"));
    EXPECT_TRUE(app->current_scene()->is_modified());

    struct Step {
        int answer;
        bool stays;
    } const steps[] = {{0, true}, {1, false}};  // Cancel, then Discard Changes
    for (const Step& s : steps) {
        SCOPED_TRACE(s.answer);
        alerts.texts.clear();
        alerts.titles.clear();
        alerts.script = {s.answer};
        choose(57602);  // File > Close
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_EQ(alerts.texts[0], text_of("kaldraapp/DiscardChangesTo", "sample.scene"));
        EXPECT_EQ(alerts.titles[0], text_of("kaldraapp/ClosingScene"));
        EXPECT_EQ(app->window_sets().size(), s.stays ? 1u : 0u);
    }
    EXPECT_EQ(undo_item(), "-" + text_of("base/NTMenuUndo", "")) << "the closed scene's steps are gone";
}

// File > Exit and closing the main frame ask about each edited scene in
// opening order and stop at the first Cancel: the program keeps running
// with every scene open; discarding both ends it.
TEST_F(UndoSession, QuittingAsksAboutEachEditedSceneAndCancelKeepsRunning) {
    for (const char* leaf : {"first.scene", "second.scene"}) {
        ASSERT_TRUE(open(sample_copy(leaf)));
        ASSERT_NE(move_a_node(Vector2(32, 24)), nullptr);
        ASSERT_TRUE(app->current_scene()->is_modified());
    }
    const std::string first = text_of("kaldraapp/DiscardChangesTo", "first.scene");
    const std::string second = text_of("kaldraapp/DiscardChangesTo", "second.scene");
    const struct {
        const char* way;
        std::function<void()> quit;
    } ways[] = {
        {"File > Exit", [this] { choose(51001); }},
        {"main frame closed", [this] {
             app->main_frame()->close();
             settle();
         }},
    };
    const struct {
        std::deque<int> answers;  // 1 Discard Changes, 0 Cancel
        std::vector<std::string> asked;
    } refusals[] = {
        {{0}, {first}},
        {{1, 0}, {first, second}},
    };
    for (const auto& w : ways) {
        for (const auto& r : refusals) {
            SCOPED_TRACE(std::string(w.way) + ", answers " + std::to_string(r.answers.size()));
            alerts.texts.clear();
            alerts.titles.clear();
            alerts.script = r.answers;
            w.quit();
            EXPECT_EQ(alerts.texts, r.asked);
            EXPECT_EQ(alerts.titles, std::vector<std::string>(r.asked.size(), text_of("kaldraapp/Quitting")));
            EXPECT_TRUE(exits.empty());
            EXPECT_EQ(app->window_sets().size(), 2u);
        }
    }
    alerts.script = {1, 1};
    choose(51001);
    EXPECT_EQ(exits, std::vector<int>{0});
}

// A scene opened read-only shows its graph but takes no pointer edit.
TEST_F(UndoSession, AReadOnlySceneTakesNoPointerEdits) {
    ASSERT_TRUE(app->open_scene(true, QORString(sample_copy().c_str()), false));
    settle();
    ASSERT_TRUE(app->current_scene()->graph()->read_only());
    GraphHand h = hand();
    NodeGlyph* g = h.node_to_move(Vector2(48, 40));
    ASSERT_NE(g, nullptr);
    const Vector2 before = g->node()->position();
    h.drag(GraphHand::box_centre(*g), GraphHand::box_centre(*g) + Vector2(48, 40));
    settle();
    EXPECT_EQ(g->node()->position().x, before.x);
    EXPECT_EQ(g->position().x, before.x) << "the glyph did not move either";
    Vector2 grip, spot;
    ConnectionGlyph* wire = h.grabbable_wire(grip);
    ASSERT_NE(wire, nullptr);
    ASSERT_TRUE(h.empty_spot(spot));
    CNodeChannel* input = wire->connection()->target();
    const int wires_in = input->connection_count();
    h.drag(grip, spot);
    settle();
    EXPECT_EQ(input->connection_count(), wires_in);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());
    EXPECT_FALSE(app->current_scene()->is_modified());
}

// The middle button reaches no tool of the scene-graph window: dragging with
// it moves none of the selected nodes, and a left drag afterwards is kept.
TEST_F(UndoSession, AMiddleDragMovesNoNode) {
    ASSERT_TRUE(open(sample_copy()));
    GraphHand h = hand();
    NodeGlyph* g = h.node_to_move(Vector2(40, 32));
    ASSERT_NE(g, nullptr);
    const Vector2 before = g->node()->position();
    h.click(GraphHand::box_centre(*g));
    ASSERT_TRUE(g->is_selected());
    Vector2 spot;
    ASSERT_TRUE(h.empty_spot(spot));
    h.drag(spot, spot + Vector2(64, 48), Qt::MiddleButton);
    settle();
    EXPECT_EQ(g->position().x, before.x) << "the node's glyph jumped";
    EXPECT_EQ(g->position().y, before.y);
    EXPECT_EQ(g->node()->position().x, before.x);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());

    ASSERT_EQ(move_a_node(Vector2(40, 32)), g);
    const Vector2 moved = g->node()->position();
    EXPECT_NE(moved.x, before.x);
    EXPECT_EQ(g->position().x, moved.x);
    choose(57643);
    EXPECT_EQ(g->node()->position().x, before.x);
    EXPECT_EQ(g->position().x, before.x);
}
