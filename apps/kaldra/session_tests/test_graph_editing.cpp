// The program in the test process: the scene-graph window's toolbar, keys
// and tools, a node dropped from another window, and auto layout, each edit
// a named step of the Edit menu.
#include <QCoreApplication>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>

#include <cmath>
#include <string>

#include "AutoLayout.h"
#include "BreakConnectionTool.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ClassManager.h"
#include "ClipboardService.h"
#include "ConnectionGlyph.h"
#include "DragService.h"
#include "FakeDragService.h"
#include "FakeKeyboardState.h"
#include "NodeDropPayload.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "ObjectPayload.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtMenuModel.h"
#include "SceneGraphSelectTool.h"
#include "SceneGraphToolkit.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "Settings.h"

namespace {


class GraphEditing : public ProgramSession {
protected:
    void TearDown() override {
        ProgramSession::TearDown();
        SceneController::app_change_manager().clear();
        defaults_remove_entry(QORString("*.AutoLayout"));
        reset_auto_layout_setting();
    }
    SceneGraphWindow& window() const {
        auto* view = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view());
        EXPECT_NE(view, nullptr);
        return view->window();
    }
    CanvasHostWidget& widget() const { return *window().widget(); }
    static std::string text_of(const char* key, const char* p0 = nullptr) {
        return (p0 ? QORMessage(key, QORString(p0)) : QORMessage(key)).text.c_str();
    }
    static std::string undo_text(const char* key) { return "+" + text_of("base/NTMenuUndo", text_of(key).c_str()); }
    std::string undo_item() { return menu_item(kUndo); }
    // The widget point (y down) that shows the world point.
    QPoint at(const Vector2& world) const {
        const Vector2 d = window().canvas_view().world_to_canvas(world);
        return QPoint(int(std::lround(d.x)), widget().height() - int(std::lround(d.y)));
    }
    void mouse(QEvent::Type type, const QPoint& p, Qt::MouseButtons held) const {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), QPointF(widget().mapToGlobal(p)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget(), &e);
    }
    void click(const Vector2& world) {
        mouse(QEvent::MouseButtonPress, at(world), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at(world), Qt::NoButton);
        settle();
    }
    void key(int qt_key) {
        QKeyEvent down(QEvent::KeyPress, qt_key, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qt_key, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget(), &up);
        settle();
    }
    // A shown wire whose middle is clear of every node box.
    ConnectionGlyph* clear_wire(Vector2& middle) const {
        NodeGraphCanvas& c = window().canvas_view();
        for (DisplayGraphic* d = c.inq_display_list().first(); d != nullptr; d = d->next()) {
            auto* w = dynamic_cast<ConnectionGlyph*>(d);
            if (w == nullptr || w->is_hidden() || w->choose_style() != ConnectionGlyph::kOrdinary) continue;
            middle = (w->source_end() + w->target_end()) * 0.5;
            bool clear = widget().rect().adjusted(4, 4, -4, -4).contains(at(middle));
            for (DisplayGraphic* e = c.inq_display_list().first(); e != nullptr && clear; e = e->next())
                if (auto* g = dynamic_cast<NodeGlyph*>(e)) {
                    QORRectangle r = g->bounds();
                    r.inflate(6);
                    clear = !r.contains(middle);
                }
            if (clear) return w;
        }
        return nullptr;
    }
    // A node class the scene's window takes from a drop, with a factory.
    static QORString droppable_class(const CNodeGraph& graph) {
        ListWalker w(graph.nodes());
        while (w.next() != nullptr) {
            auto* n = static_cast<CNode*>(w.current());
            CNodeDescriptor* d = n->node_class_descriptor();
            if (d != nullptr && d->is_derived_from(QORString("XSNode")) && n != graph.output_node() &&
                n->input_count() > 0 && n->output_count() > 0)
                return QORString(n->class_name());
        }
        return QORString();
    }
    // A drop from another window: enter, move and drop events of the mime data.
    bool drop_on_window(const QByteArray& text, const QPoint& p) {
        const PayloadBytes block =
            make_drag_block(reinterpret_cast<const unsigned char*>(text.constData()), std::size_t(text.size()));
        return drop_on_window(DragFormats{{node_drag_format(kNodeFormat), block}}, p);
    }
    bool drop_on_window(const DragFormats& formats, const QPoint& p) {
        QMimeData data;
        for (const auto& [name, block] : formats)
            data.setData(QString::fromStdString(format_mime_type(name)),
                         QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget(), &enter);
        QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget(), &move);
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget(), &drop);
        settle();
        return drop.isAccepted();
    }
    int node_count() const { return app->current_scene()->graph()->nodes().count(); }
    // A filter node of the kind the window takes whose glyph's middle is in sight.
    NodeGlyph* shown_node_glyph() const {
        const CNodeGraph& graph = *app->current_scene()->graph();
        for (DisplayGraphic* d = window().canvas_view().inq_display_list().first(); d != nullptr; d = d->next()) {
            auto* g = dynamic_cast<NodeGlyph*>(d);
            CNode* n = g != nullptr ? g->node() : nullptr;
            if (n == nullptr || n == graph.output_node() || n->node_class_descriptor() == nullptr ||
                !n->node_class_descriptor()->is_derived_from(QORString("XSNode")) || n->input_count() == 0 ||
                n->output_count() == 0)
                continue;
            if (widget().rect().adjusted(4, 4, -4, -4).contains(at(n->position()))) return g;
        }
        return nullptr;
    }
};

}  // namespace

// The window shows the editable graph's toolbar in the main frame; its
// buttons and the keys reach the tools and the view levels.
TEST_F(GraphEditing, ToolbarAndKeysReachTheToolsAndViewLevels) {
    ASSERT_TRUE(open(sample_copy()));
    SceneGraphToolkit& t = window().toolkit();
    EXPECT_EQ(t.current_tool_id(), SceneGraphToolkit::kSelect);
    auto* bar = app->main_frame()->findChild<QToolBar*>("IDR_SCENEGRAPHTOOLKIT");
    ASSERT_NE(bar, nullptr) << "the toolbar picture is one of the program's own";
    EXPECT_TRUE(bar->isVisibleTo(app->main_frame()));
    QAction* break_button = nullptr;
    for (QAction* a : bar->findChildren<QAction*>())
        if (a->data().toInt() == SceneGraphToolkit::kBreakCommand) break_button = a;
    ASSERT_NE(break_button, nullptr);
    EXPECT_TRUE(break_button->isEnabled());
    break_button->trigger();
    settle();
    EXPECT_EQ(t.current_tool_id(), SceneGraphToolkit::kBreak);
    EXPECT_TRUE(break_button->isChecked());

    // The break tool: a click on a wire breaks it as one step of the Edit menu.
    Vector2 middle;
    ConnectionGlyph* wire = clear_wire(middle);
    ASSERT_NE(wire, nullptr);
    CNodeChannel* input = wire->connection()->target();
    const int wires_in = input->connection_count();
    click(middle);
    EXPECT_EQ(input->connection_count(), wires_in - 1);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoBreakConnection"));
    choose(kUndo);
    EXPECT_EQ(input->connection_count(), wires_in);

    // Up steps one view level out, Down one in.
    ASSERT_TRUE(t.handle_command(SceneGraphToolkit::kSelectCommand));
    NodeGraphCanvas& c = window().canvas_view();
    ASSERT_EQ(c.inq_view_level(0), 1);
    key(Qt::Key_Up);
    EXPECT_EQ(c.inq_view_level(0), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(c.inq_view_level(0), 1);

    // Delete removes the selected node as one step; Undo brings it back.
    CNode* node = select_first_node();
    ASSERT_NE(node, nullptr);
    if (node == app->current_scene()->graph()->output_node()) GTEST_SKIP() << "the first glyph is the output node";
    const int nodes = node_count();
    key(Qt::Key_Delete);
    EXPECT_EQ(node_count(), nodes - 1);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoDelete"));
    choose(kUndo);
    EXPECT_EQ(node_count(), nodes);
}

// A node type dropped from another window lands at the drop point as one
// step; text naming no node class does nothing, a refused one alerts, and a
// macro scene is refused while the macro library lists none.
TEST_F(GraphEditing, DropsFromAnotherWindow) {
    ASSERT_TRUE(open(sample_copy()));
    const QORString cls = droppable_class(*app->current_scene()->graph());
    ASSERT_FALSE(cls.is_empty());
    const int nodes = node_count();
    const QPoint p(widget().width() / 2, widget().height() - 20);
    ASSERT_TRUE(drop_on_window(QByteArray(cls.c_str()) + ' ' + '\0', p));
    EXPECT_EQ(node_count(), nodes + 1);
    EXPECT_TRUE(alerts.texts.empty());
    const std::string added = undo_item();
    EXPECT_TRUE(added == undo_text("scenegraph/UndoAddNode") || added == undo_text("scenegraph/UndoAddNodes")) << added;
    choose(kUndo);
    EXPECT_EQ(node_count(), nodes);

    EXPECT_FALSE(drop_on_window(QByteArray("NoSuchClassAnywhere"), p));
    EXPECT_TRUE(alerts.texts.empty());
    // A macro scene: the window takes macros, but this path is none the library found.
    const QByteArray macro = QByteArray("CNodeUniversalMacro ") + QDir(QString::fromStdString(home.path)).filePath("m.scene").toUtf8();
    if (ClassManager::instance()->inq_descriptor(QORString("CNodeUniversalMacro")) != nullptr) {
        drop_on_window(macro, p);
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_EQ(alerts.texts[0], text_of("scenegraph/DropError"));
    }
    EXPECT_EQ(node_count(), nodes);
}

// With "AutoLayout" on, a dropped node and the graph are laid out in the
// drop's own step; Layout Now is then a step of its own only when something
// moves. The window is photographed after the layout.
TEST_F(GraphEditing, AutoLayoutAfterEditsAndLayoutNow) {
    defaults_set_entry(QORString("*.AutoLayout"), QORString("true"));
    reset_auto_layout_setting();
    ASSERT_TRUE(open(sample_copy()));
    ASSERT_TRUE(window().auto_layout_enabled());
    CNodeGraph* graph = app->current_scene()->graph();

    ASSERT_TRUE(window().layout_now());
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoAutoLayout"));
    settle();
    window().refresh_view();
    const QImage shot = widget().front().copy();
    const QString path = QDir(QString::fromStdString(home.path)).filePath("graph-after-layout.png");
    ASSERT_TRUE(shot.save(path));
    if (const char* out = std::getenv("KALDRA_SHOT_DIR"))
        shot.save(QDir(QString::fromUtf8(out)).filePath("graph-after-layout.png"));
    // Every laid-out node sits below the output node or level with it.
    const double top = graph->output_node()->position().y;
    ListWalker w(graph->nodes());
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (n->graph_glyph() != nullptr && graph->is_upstream_of_output(n)) {
            EXPECT_LE(n->position().y, top);
        }
    }

    const QORString cls = droppable_class(*graph);
    ASSERT_FALSE(cls.is_empty());
    ASSERT_TRUE(drop_on_window(QByteArray(cls.c_str()), QPoint(widget().width() / 2, 30)));
    const std::string step = undo_item();
    // Laid out already: a layout now moves nothing and files no step.
    window().layout_now();
    EXPECT_EQ(undo_item(), step);
    choose(kUndo);
}

// A wire that ends on a macro's boundary breaks only when the question
// "scenegraph/SplitMacro" is answered OK.
TEST_F(GraphEditing, BreakingAMacroBoundaryWireAsksFirst) {
    ASSERT_TRUE(open(sample_copy()));
    ASSERT_TRUE(window().toolkit().select_tool(SceneGraphToolkit::kBreak));
    Vector2 middle;
    ConnectionGlyph* wire = clear_wire(middle);
    ASSERT_NE(wire, nullptr);
    CNodeChannel* input = wire->connection()->target();
    input->set_flagged(true);  // the input is a macro's boundary
    const int wires_in = input->connection_count();
    alerts.script = {0};  // Cancel
    click(middle);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text_of("scenegraph/SplitMacro"));
    EXPECT_EQ(input->connection_count(), wires_in);
    alerts.script = {1};  // OK
    click(middle);
    EXPECT_EQ(input->connection_count(), wires_in - 1);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoBreakConnection"));
    input->set_flagged(false);
}

// A press with the left Alt key held on a node drags it out of the window;
// dropped on a scene-graph window (here the same one), a node of its class
// lands there as one step of the Edit menu.
TEST_F(GraphEditing, AnAltDragTakesANodeToAnotherWindow) {
    ASSERT_TRUE(open(sample_copy()));
    FakeDragRunner runner;
    window().toolkit().set_drag_runner(&runner);
    NodeGlyph* glyph = shown_node_glyph();
    ASSERT_NE(glyph, nullptr);
    const QORString cls(glyph->node()->class_name());
    const int nodes = node_count();
    const QPoint p = at(glyph->node()->position());
    {
        FakeKeyboardState keys;
        keys.bits = held_keys::kLeftAlt;
        ScopedKeyboardState held(&keys);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
        settle();
    }
    window().toolkit().set_drag_runner(nullptr);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(node_count(), nodes);
    ASSERT_TRUE(drop_on_window(runner.runs[0].first, QPoint(widget().width() / 2, widget().height() - 20)));
    EXPECT_EQ(node_count(), nodes + 1);
    EXPECT_TRUE(alerts.texts.empty());
    const std::string added = undo_item();
    EXPECT_TRUE(added == undo_text("scenegraph/UndoAddNode") || added == undo_text("scenegraph/UndoAddNodes")) << added;
    CNode* last = nullptr;
    ListWalker w(app->current_scene()->graph()->nodes());
    while (w.next() != nullptr) last = static_cast<CNode*>(w.current());
    EXPECT_STREQ(last->class_name(), cls.c_str());
    choose(kUndo);
    EXPECT_EQ(node_count(), nodes);
}

// A node dragged in the window moves as one step of the Edit menu; the
// sample's nodes all sit in the top graph, so the status line keeps the
// node's tip and shows no path.
TEST_F(GraphEditing, DraggingANodeMovesItAndShowsNoPathForTheTopGraph) {
    ASSERT_TRUE(open(sample_copy()));
    NodeGlyph* glyph = shown_node_glyph();
    ASSERT_NE(glyph, nullptr);
    CNode* node = glyph->node();
    ASSERT_TRUE(node->path().is_empty());
    const Vector2 from = node->position();
    const QPoint p = at(from);
    const QPoint q = p + QPoint(0, -40);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(QEvent::MouseMove, p + QPoint(0, -20), Qt::LeftButton);
    const std::string status = window().status().text.c_str();
    mouse(QEvent::MouseMove, q, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, q, Qt::NoButton);
    settle();
    EXPECT_NE(status, text_of("scenegraph/Path", ""));
    EXPECT_GT(node->position().y, from.y);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoMoveNodes"));
    choose(kUndo);
    EXPECT_DOUBLE_EQ(node->position().y, from.y);
}
