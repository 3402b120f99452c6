// The program in the test process: the node panel from the Tools menu with
// its node types and macros, a macro dragged from it into the scene graph,
// the question a longer macro asks, and Cut, Copy, Paste and Delete of
// nodes from the Edit menu, each an undo step.
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTabBar>

#include <cmath>
#include <filesystem>
#include <string>

#include "CNode.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "CNodeGraph.h"
#include "CNodeUniversalMacro.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ClipboardService.h"
#include "DragService.h"
#include "FakeDragService.h"
#include "FileUtils.h"
#include "GraphicEvent.h"
#include "NodePanel.h"
#include "MacroLibrary.h"
#include "NodeDragOutTool.h"
#include "NodeDropPayload.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "NodePanelSeam.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtMenuModel.h"
#include "RepositoryPanel.h"
#include "RepositoryWindow.h"
#include "SampleScene.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphWindow.h"
#include "SceneLengthUndo.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "StandInCNode.h"
#include "XSheet.h"

namespace sgraph_macros_test {

// These tests drive the running program through its menus, its node panel and synthetic mouse and
// drop events, then read the result from the scene graph, the undo item and the recorded alerts.
// The fixture opens a copy of the sample scene for each test. The macro tests write a scene into a
// data folder, scan that folder into the panel, capture the formats a glyph press offers for
// dragging, and replay them as a drop on the graph window. The folder must be filled before the
// scan, and the panel scanned before the drag. The pasteboard and the undo history outlive a test,
// so the fixture empties them.
constexpr int kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 51002, kNodePanel = 51085;

class SgraphMacros : public ProgramSession {
protected:
    // The base set-up runs first because opening a scene needs the program it starts. The
    // pasteboard is one shared instance, so without the clear a Paste could bring in nodes another
    // test had copied.
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
        SceneGraphPasteboard::instance().clear();
    }
    void TearDown() override {
        SceneGraphPasteboard::instance().clear();
        ProgramSession::TearDown();
        // The change manager is reached through a static call, not through the fixture, so undo
        // steps left in it would still be there for the next test.
        SceneController::app_change_manager().clear();
    }
    // Looked up afresh on each call, as graph() is, so after a test opens a second scene both
    // answer for the new one. A reference kept from before the open would not follow.
    SceneGraphWindow& window() const {
        auto* view = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view());
        EXPECT_NE(view, nullptr);
        return view->window();
    }
    CNodeGraph& graph() const { return *app->current_scene()->graph(); }
    int node_count() const { return graph().nodes().count(); }
    // Returning std::string copies the characters out before the temporary message is destroyed at
    // the end of the statement.
    static std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }
    std::string undo_item() { return menu_item(kUndo); }
    // Builds the expected undo label the way the menu words it: the text of the key is put into
    // the base/NTMenuUndo message. The leading "+" belongs to what menu_item() returns for the
    // item, so both sides can be compared whole.
    static std::string undo_text(const char* key) {
        return "+" + std::string(QORMessage("base/NTMenuUndo", QORString(text_of(key).c_str())).text.c_str());
    }
    bool enabled(int id) {
        QtMenuModel& m = app->main_frame()->menu_model();
        // The model holds the state of its last update, so the update pass has to run before the
        // item is asked about.
        app->on_update_menu(m);
        return m.is_enabled(id);
    }
    // The node panel the Tools menu shows.
    RepositoryWindow* panel() {
        auto* p = dynamic_cast<RepositoryPanel*>(installed_node_panel());
        return p != nullptr ? p->repository() : nullptr;
    }
    // A macro scene in a data folder of the test's own, scanned.
    std::string macro_folder(const std::string& leaf) {
        const std::string data = home.file("data");
        std::filesystem::create_directories(data + "/Macros");
        std::string error;
        const std::string path = data + "/Macros/" + leaf;
        EXPECT_TRUE(write_sample_scene(path, error)) << error;
        return path;
    }
    void scan() {
        choose(kNodePanel);
        ASSERT_NE(panel(), nullptr);
        MacroLibrary::build(panel(), QORString(home.file("data").c_str())).scan(panel(), QORString(home.file("data").c_str()));
    }
    // The drag of the repository's first prototype of the category, as a
    // press of its glyph starts it.
    DragFormats drag_out(const char* category) {
        RepositoryWindow& r = *panel();
        r.select_category(QORString(category), true);
        r.refresh();
        FakeDragRunner runner;
        r.toolkit().set_drag_runner(&runner);
        NodeGraphCanvas& c = r.canvas_view();
        NodeGlyph* first = nullptr;
        for (DisplayGraphic* d = c.inq_display_list().first(); d != nullptr && first == nullptr; d = d->next())
            first = dynamic_cast<NodeGlyph*>(d);
        EXPECT_NE(first, nullptr);
        // EXPECT_NE only records the failure, and a gtest ASSERT cannot be used in a function that
        // returns a value, so the explicit return keeps the null glyph from being used below.
        if (first == nullptr) return {};
        GraphicEvent e;
        e.kind = GraphicEvent::kButtonDown;
        e.button = GraphicEvent::kLeft;
        // The middle of the glyph's own bounds, so that the press lands on the glyph wherever the
        // layout put it.
        e.position = BoundRect(first->bounds()).rect().centre();
        e.canvas = &c;
        r.toolkit().button_down(e);
        GraphicEvent up = e;
        up.kind = GraphicEvent::kButtonUp;
        r.toolkit().button_up(up);
        // The runner is a local object, so the toolkit must let go of it before this function
        // returns.
        r.toolkit().set_drag_runner(nullptr);
        EXPECT_EQ(runner.runs.size(), 1u);
        return runner.runs.empty() ? DragFormats() : runner.runs.front().first;
    }
    // Enter, move and drop on the graph window's canvas (y down).
    bool drop_on_graph(const DragFormats& formats, const QPoint& p) {
        QWidget& w = *window().widget();
        QMimeData data;
        // Each block goes in under the MIME name made from its format name. QByteArray copies the
        // bytes, so the mime data does not depend on the caller's blocks.
        for (const auto& [name, block] : formats)
            data.setData(QString::fromStdString(format_mime_type(name)),
                         QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
        QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &move);
        // In a real drag Qt sends no drop after a refused move. Events sent by hand skip that
        // rule, so it is applied here and false means refused at either stage.
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        settle();
        return drop.isAccepted();
    }
    CNodeUniversalMacro* macro_node() const {
        ListWalker w(graph().nodes());
        while (w.next() != nullptr)
            if (auto* m = dynamic_cast<CNodeUniversalMacro*>(w.current())) return m;
        return nullptr;
    }
    // A node of the graph that is not its output, selected alone.
    CNode* select_one() {
        NodeGraphCanvas& canvas = window().canvas_view();
        // Cleared first so that exactly one node ends up selected, which the tests rely on when
        // they expect the count to change by one.
        canvas.clear_selection();
        for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
            if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != graph().output_node()) {
                canvas.select(g);
                return g->node();
            }
        return nullptr;
    }
};

TEST_F(SgraphMacros, TheNodePanelComesFromTheToolsMenuWithItsCategoriesAndMacros) {
    EXPECT_TRUE(enabled(kNodePanel));
    const std::string macro = macro_folder("Walk.scene");
    scan();
    RepositoryWindow& r = *panel();
    auto* p = static_cast<RepositoryPanel*>(installed_node_panel());
    ASSERT_NE(p->frame(), nullptr);
    EXPECT_TRUE(p->frame()->isVisible());
    EXPECT_EQ(p->frame()->mdiArea(), app->main_frame()->mdi_area());
    // Every shown node type, and the macro in its own category.
    EXPECT_GT(r.prototypes().count(), 10);
    const int macros = r.category_index(QORString("Macros"));
    ASSERT_GE(macros, 0);
    QTabBar* tabs = r.tabs();
    EXPECT_EQ(tabs->tabText(macros), "Macros");
    // "&" is shown, not taken as a mnemonic.
    const int ink = r.category_index(QORString("Ink&Paint"));
    if (ink >= 0) {
        EXPECT_EQ(tabs->tabText(ink), "Ink&&Paint");
    }
    tabs->setCurrentIndex(macros);
    EXPECT_EQ(r.current_category(), macros);
    // The test's own data folder holds a single macro file, so the category shows one entry.
    EXPECT_EQ(r.shown_count(), 1);
    // Another choice of the command brings the same panel to the front.
    choose(kNodePanel);
    EXPECT_EQ(panel(), &r);

    // A look at it, showing every node type.
    r.select_index(r.category_index(QORString("Filters")));
    r.refresh();
    p->frame()->resize(420, 360);
    settle();
    app->main_frame()->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/kaldra-repository.png");
}

TEST_F(SgraphMacros, AMacroDraggedFromThePanelLandsInTheGraphAsOneStepOfMembers) {
    macro_folder("Walk.scene");
    scan();
    const int before = node_count();
    const DragFormats formats = drag_out("Macros");
    ASSERT_EQ(formats.size(), 1u);
    // At this size the drop point (300, 200) is the middle of the canvas.
    window().widget()->resize(600, 400);
    ASSERT_TRUE(drop_on_graph(formats, QPoint(300, 200)));
    EXPECT_TRUE(alerts.texts.empty()) << alerts.texts.front();
    CNodeUniversalMacro* m = macro_node();
    ASSERT_NE(m, nullptr);
    // The extra one is the macro node itself: with 4 nodes before and 10 after, 10 - 4 - 1 = 5
    // were merged.
    const int merged = node_count() - before - 1;
    EXPECT_GT(merged, 2);
    // Every merged node is a member of the dropped macro node.
    EXPECT_EQ(m->members().count(), merged);
    EXPECT_EQ(undo_item(), undo_text("xsheet/UndoAddMacro"));
    choose(kUndo);
    EXPECT_EQ(node_count(), before);
}

// A macro longer than the scene: OK lengthens the scene, undoably with the
// rest; Cancel merges nothing and leaves the length.
TEST_F(SgraphMacros, ALongerMacroAsksAndTheAnswerDecides) {
    macro_folder("Long.scene");
    scan();
    // Taken while the sample is still open. The formats are plain data, so they outlast the change
    // of scene and serve both drops below.
    const DragFormats formats = drag_out("Macros");
    // A scene of 10 frames, shorter than the macro's 24.
    {
        QORScene short_scene;
        short_scene.xsheet()->adopt_frame_count(10);
        ASSERT_TRUE(short_scene.store(QORString(home.file("short.scene").c_str())));
    }
    ASSERT_TRUE(open(home.file("short.scene")));
    QORScene* scene = app->current_scene();
    ASSERT_EQ(scene->frame_count(), 10);
    window().widget()->resize(600, 400);
    struct Case {
        int answer;
        bool merges;
        int length_after;
    };
    for (const Case& c : {Case{0, false, 10}, Case{1, true, kSampleFrames}}) {
        SCOPED_TRACE(c.answer);
        alerts.texts.clear();
        alerts.script = {c.answer};
        const int before = node_count();
        ASSERT_TRUE(drop_on_graph(formats, QPoint(200, 150)));
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_EQ(alerts.texts[0], text_of("scenegraph/LongMacro"));
        // Cancel may still add the macro node itself, so the threshold is one above the old count:
        // from 4 nodes, 5 means nothing merged and 6 or more means members came too.
        EXPECT_EQ(node_count() > before + 1, c.merges);
        EXPECT_EQ(scene->frame_count(), c.length_after);
        EXPECT_EQ(undo_item(), undo_text("xsheet/UndoAddMacro"));
        choose(kUndo);
        EXPECT_EQ(node_count(), before);
        // Back to 10 in both cases. After OK this shows that the lengthening belongs to the same
        // undo step as the nodes.
        EXPECT_EQ(scene->frame_count(), 10);
    }
}

TEST_F(SgraphMacros, CutCopyPasteAndDeleteFromTheEditMenuAreUndoSteps) {
    window().show_first_view();
    ASSERT_NE(select_one(), nullptr);
    EXPECT_TRUE(enabled(kCopy));
    const int nodes = node_count();
    choose(kCopy);
    choose(kPaste);
    EXPECT_EQ(node_count(), nodes + 1);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoPaste"));
    // A second paste without another copy shows that pasting leaves the pasteboard filled. The two
    // pastes are separate steps, hence two undos.
    choose(kPaste);
    EXPECT_EQ(node_count(), nodes + 2);
    choose(kUndo);
    choose(kUndo);
    EXPECT_EQ(node_count(), nodes);

    ASSERT_NE(select_one(), nullptr);
    choose(kCut);
    EXPECT_EQ(node_count(), nodes - 1);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoCut"));
    // Nothing was copied since the cut, so getting the count back shows that Cut put its node on
    // the pasteboard.
    choose(kPaste);
    EXPECT_EQ(node_count(), nodes);
    choose(kUndo);
    choose(kUndo);
    EXPECT_EQ(node_count(), nodes);

    ASSERT_NE(select_one(), nullptr);
    choose(kDelete);
    EXPECT_EQ(node_count(), nodes - 1);
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoDelete"));
    choose(kUndo);
    EXPECT_EQ(node_count(), nodes);
}

// The macros that come with the program are found in its data folder and read.
TEST_F(SgraphMacros, TheBundledMacrosAreListedAndRead) {
    choose(kNodePanel);
    MacroLibrary& l = MacroLibrary::build(panel());
    l.scan(panel(), QORString(data_directory()));
    const std::vector<QORString> paths = l.listed_paths();
    ASSERT_GE(paths.size(), 1u);
    for (const QORString& p : paths) {
        // The caller owns the loaded scene, so each one is freed before the next path is read.
        std::unique_ptr<QORScene> s(QORScene::load(true, p, nullptr, 1));
        ASSERT_NE(s, nullptr) << p.c_str();
        EXPECT_GT(s->graph()->nodes().count(), 0) << p.c_str();
    }
}

// Writes the bundled macros into the folder KALDRA_MACROS_OUT names: run
// alone, with --gtest_also_run_disabled_tests, to make data/Macros again.
TEST_F(SgraphMacros, DISABLED_WriteBundledMacros) {
    const char* out = std::getenv("KALDRA_MACROS_OUT");
    ASSERT_NE(out, nullptr);
    struct Macro {
        const char* name;
        std::vector<const char*> menu_names;  // a chain, first to last
    };
    const Macro macros[] = {{"Soft Glow.scene", {"Blur", "Contrast"}}, {"Grade.scene", {"Gamma", "Exposure", "Col Corr"}}};
    for (const Macro& m : macros) {
        QORScene scene;
        CNode* last = nullptr;
        double y = 0;
        for (const char* menu : m.menu_names) {
            CNodeDescriptor* found = nullptr;
            for (CNodeDescriptor* d : CNodeGenericOpRegistry::instance().node_descriptors())
                if (d != nullptr && !d->hidden() && d->menu_name() == QORString(menu)) found = d;
            ASSERT_NE(found, nullptr) << menu;
            unsigned char more = 0;
            CNode* n = found->make_node(scene.graph(), &more);
            ASSERT_NE(n, nullptr) << menu;
            n->set_position(Vector2(0, y));
            y += 64;
            scene.graph()->add_node(n);
            // Links each node to the one before it, first output to first input. Three nodes such
            // as Gamma, Exposure and Col Corr get two links, and lie at y 0, 64 and 128.
            if (last != nullptr && last->output_channel(0) != nullptr && n->input_channel(0) != nullptr)
                scene.graph()->connect(last->output_channel(0), n->input_channel(0), false);
            last = n;
        }
        ASSERT_TRUE(scene.store(QORString((std::string(out) + "/" + m.name).c_str()))) << m.name;
    }
}

}  // namespace sgraph_macros_test
