// The program in the test process: a column node dragged from the node panel
// into the scene-graph window gets its column in the exposure sheet and in the
// sheet window, in the placement's own undo step; deleting the node takes the
// column out the same way.
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

#include <algorithm>
#include <set>
#include <string>

#include "CNodeDescriptor.h"
#include "CanvasHostWidget.h"
#include "CNodeGraph.h"
#include "Column.h"
#include "ColumnView.h"
#include "DragService.h"
#include "FakeDragService.h"
#include "GraphicEvent.h"
#include "NodeDropPayload.h"
#include "NodeGlyph.h"
#include "NodeDragOutTool.h"
#include "NodeGraphCanvas.h"
#include "NodePanel.h"
#include "NodePanelSeam.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORLinkedList.h"
#include "QORScene.h"
#include "RepositoryPanel.h"
#include "RepositoryWindow.h"
#include "SceneController.h"
#include "SceneGraphFrame.h"
#include "SceneGraphToolkit.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// Drives the running program through menu commands and synthetic Qt drag events, then checks that
// three things agree: the nodes in the scene graph, the tracks of the exposure sheet and the
// column views under the sheet window's root view. The shared path is place_column_node, which
// presses a glyph in the node panel, captures what the drag carries and replays it as a drop on
// the graph window. Each test opens the sample sheet first, because the helpers dereference the
// current scene and the sheet window. Node and column pointers are held across undo and redo and
// compared again afterwards.
constexpr int kPlacementNodePanel = 51085, kPlacementDelete = 51002;

class GraphPlacement : public ProgramSession {
protected:
    // The change manager is reached by a static call rather than through app, so its steps are
    // cleared here, after the session has gone, to keep them from carrying over into the next
    // test.
    void TearDown() override {
        ProgramSession::TearDown();
        SceneController::app_change_manager().clear();
    }
    XSheet& sheet() const { return *app->current_scene()->xsheet(); }
    int column_count() const { return sheet().track_count(); }
    // The column views the sheet window shows.
    int view_count() const { return int(sheet_window()->root_view()->children().size()); }
    // Having a view is not enough: the view must also sit directly under the sheet window's root
    // view, so a detached one counts as not shown.
    bool shown(const Column* column) const {
        const SubColumnView* v = SubColumnView::view_of(column);
        return v != nullptr && v->inq_parent() == sheet_window()->root_view();
    }
    // The Tools menu's node panel, showing every category.
    RepositoryWindow& placement_panel() {
        auto* panel = dynamic_cast<RepositoryPanel*>(installed_node_panel());
        // The menu command is chosen only when no panel with a repository is installed, so a
        // second call reuses the open panel.
        if (panel == nullptr || panel->repository() == nullptr) {
            choose(kPlacementNodePanel);
            panel = dynamic_cast<RepositoryPanel*>(installed_node_panel());
        }
        EXPECT_NE(panel, nullptr);
        RepositoryWindow& r = *panel->repository();
        r.select_index(-1);
        r.refresh();
        return r;
    }
    // The panel's first prototype glyph of a column-node class.
    NodeGlyph* column_prototype_glyph(RepositoryWindow& r) const {
        for (DisplayGraphic* d = r.canvas_view().inq_display_list().first(); d != nullptr; d = d->next()) {
            auto* g = dynamic_cast<NodeGlyph*>(d);
            CNodeDescriptor* desc = g != nullptr ? g->node()->node_class_descriptor() : nullptr;
            // A class can derive from XSNode and also from CNodeUniversalMacro; such glyphs are
            // passed over and the walk goes on to the next one.
            if (desc != nullptr && desc->is_derived_from(QORString("XSNode")) &&
                !desc->is_derived_from(QORString("CNodeUniversalMacro")))
                return g;
        }
        return nullptr;
    }
    // A press on the prototype's glyph drags it out; what it carries is
    // dropped on the middle of the graph window. The node placed, or null.
    XSNode* place_column_node() {
        RepositoryWindow& r = placement_panel();
        NodeGlyph* glyph = column_prototype_glyph(r);
        // gtest's ASSERT macros return without a value and cannot be used in a function returning
        // a pointer, hence EXPECT followed by an explicit return.
        EXPECT_NE(glyph, nullptr);
        if (glyph == nullptr) return nullptr;
        // The runner stands in for a real drag loop and records the formats handed to it, which
        // become the drop's data further down.
        FakeDragRunner runner;
        r.toolkit().set_drag_runner(&runner);
        GraphicEvent e;
        e.kind = GraphicEvent::kButtonDown;
        e.button = GraphicEvent::kLeft;
        e.position = BoundRect(glyph->bounds()).rect().centre();
        e.canvas = &r.canvas_view();
        r.toolkit().button_down(e);
        e.kind = GraphicEvent::kButtonUp;
        r.toolkit().button_up(e);
        // The runner is a local object, so the toolkit must let go of its address before this
        // function returns by any path.
        r.toolkit().set_drag_runner(nullptr);
        EXPECT_EQ(runner.runs.size(), 1u);
        if (runner.runs.empty()) return nullptr;

        // The new node is found by difference: with nodes A and B before the drop and A, B and C
        // after it, C is returned. If nothing was added the result is null.
        std::set<const CNode*> before;
        ListWalker w(app->current_scene()->graph()->nodes());
        while (w.next() != nullptr) before.insert(static_cast<const CNode*>(w.current()));
        QMimeData data;
        // Each recorded block becomes one MIME format under its converted name; QByteArray copies
        // the bytes.
        for (const auto& [name, block] : runner.runs.front().first)
            data.setData(QString::fromStdString(format_mime_type(name)),
                         QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
        QWidget& target = *scene_graph_window()->widget();
        const QPoint p(target.width() / 2, target.height() / 2);
        // The events go in the order Qt delivers a real drag: enter, move, drop. They only point
        // at data, which stays alive on the stack because sendEvent returns after the event is
        // handled.
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        settle();
        ListWalker after(app->current_scene()->graph()->nodes());
        while (after.next() != nullptr)
            if (before.count(static_cast<const CNode*>(after.current())) == 0)
                return dynamic_cast<XSNode*>(static_cast<CNode*>(after.current()));
        return nullptr;
    }
};

}  // namespace

TEST_F(GraphPlacement, PlacedColumnNodeJoinsTheSheetWindowAndOneUndoTakesBothAway) {
    ASSERT_NE(open_sample_sheet(), nullptr);
    // Counts are taken before the drop, so the checks hold whatever number of columns the sample
    // has.
    const int columns = column_count(), views = view_count();
    XSNode* node = place_column_node();
    ASSERT_NE(node, nullptr);
    Column* column = node->column();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->parent(), &sheet());
    EXPECT_EQ(column_count(), columns + 1);
    EXPECT_TRUE(shown(column));
    EXPECT_EQ(view_count(), views + 1);
    EXPECT_TRUE(undo_names("scenegraph/UndoAddNode"));
    EXPECT_TRUE(alerts.texts.empty());
    // The sheet window laid out and scrolled to the new column, for a look.
    app->update_all_windows();
    settle();
    sheet_window()->xsheet_canvas()->scroll_to_show(SubColumnView::view_of(column)->bounds());
    app->update_all_windows();
    settle();
    // Saving an image does not create missing folders, so the folder is made first. The result of
    // the save is not checked.
    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    sheet_window()->frame()->canvas_view()->grab().save(QStringLiteral(KALDRA_TEST_OUTPUT "/graph_placement_sheet.png"));

    // A single undo must remove node, column and view together; a separate step for the column
    // would leave one of them behind.
    choose(kUndo);
    EXPECT_FALSE(graph_holds(node));
    EXPECT_EQ(column_count(), columns);
    EXPECT_EQ(view_count(), views);
    EXPECT_EQ(SubColumnView::view_of(column), nullptr);

    choose(kRedo);
    ASSERT_TRUE(graph_holds(node));
    // Redo must bring back the very same column object, not an equal new one.
    EXPECT_EQ(node->column(), column);
    EXPECT_EQ(column->parent(), &sheet());
    EXPECT_TRUE(shown(column));
    EXPECT_EQ(view_count(), views + 1);
}

TEST_F(GraphPlacement, DeletingAColumnNodeTakesItsColumnOutAndUndoPutsItBackInPlace) {
    ASSERT_NE(open_sample_sheet(), nullptr);
    XSNode* node = place_column_node();
    ASSERT_NE(node, nullptr);
    Column* column = node->column();
    // Moved first, so that putting it back last would show.
    ASSERT_TRUE(sheet().move_column(column, nullptr));
    // The move was made on the sheet directly, not by a menu command, so the window's views are
    // brought into line before they are counted.
    sheet_window()->root_view()->sync_children();
    const int columns = column_count(), views = view_count();

    auto* frame = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view())->frame();
    ASSERT_NE(frame, nullptr);
    // The graph's frame is made the active subwindow before the delete command is chosen from the
    // menu.
    app->main_frame()->mdi_area()->setActiveSubWindow(frame);
    NodeGraphCanvas& canvas = scene_graph_window()->canvas_view();
    // Clearing first leaves the placed node as the whole selection, so the counts below drop by
    // exactly one.
    canvas.clear_selection();
    canvas.select(static_cast<NodeGlyph*>(node->graph_glyph()));
    choose(kPlacementDelete);
    ASSERT_FALSE(graph_holds(node));
    EXPECT_EQ(column_count(), columns - 1);
    EXPECT_EQ(view_count(), views - 1);
    EXPECT_EQ(SubColumnView::view_of(column), nullptr);

    choose(kUndo);
    ASSERT_TRUE(graph_holds(node));
    // The move put the column at the head of the tracks, so an undo that merely appended it would
    // fail here and in the view order below.
    EXPECT_EQ(sheet().tracks().head()->object(), column);
    EXPECT_TRUE(shown(column));
    EXPECT_EQ(sheet_window()->root_view()->children().front(), SubColumnView::view_of(column));
    EXPECT_EQ(view_count(), views);
}

// Column ids are issued from the loaded sheet's counter: the column of a node
// placed after opening a scene takes an id no other column has.
TEST_F(GraphPlacement, AColumnPlacedAfterLoadingTakesAnIdOfItsOwn) {
    ASSERT_NE(open_sample_sheet(), nullptr);
    std::set<int> ids;
    int largest = 0;
    for (const QORLinkOb* l = sheet().tracks().head(); l != nullptr; l = l->next()) {
        const int id = static_cast<const SubColumn*>(l->object())->id();
        ids.insert(id);
        largest = std::max(largest, id);
    }
    // Ids must reach past 1, or a counter starting afresh could give the expected number by
    // chance.
    ASSERT_GT(largest, 1);
    XSNode* node = place_column_node();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ids.count(node->column()->id()), 0u) << node->column()->id();
    // The id must follow the largest, not just be unused: with ids 1, 2 and 5 the new column takes
    // 6, not the free 3.
    EXPECT_EQ(node->column()->id(), largest + 1);
}
