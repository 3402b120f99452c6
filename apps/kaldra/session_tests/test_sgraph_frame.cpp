// The scene-graph frame in the program: its dialog bar's buttons and level
// list driven by events, the Edit and Print items it takes, the graph printed
// page by page to PDF, and the node panel's category tabs.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QPrinter>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "CanvasHostWidget.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "NodePanel.h"
#include "NodePanelSeam.h"
#include "QORLinkedList.h"
#include "RepositoryPanel.h"
#include "RepositoryWindow.h"
#include "PageGrid.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtMenuModel.h"
#include "SceneGraphDialogBar.h"
#include "SceneGraphFrame.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "LayoutMemberWindow.h"
#include "WindowLayoutManager.h"

// Named, so that its names stay apart from the other files' in a unity build.
namespace sgraph_frame_tests {

constexpr int kDelete = 51002, kPrint = 57607, kNodePanel = 51085;

// The standard output of a command line, or "" when it could not run.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
    }
    return out;
}

void save_shot(const QImage& shot, const char* leaf) {
    QDir().mkpath(QStringLiteral(KALDRA_TEST_OUTPUT));
    shot.save(QDir(QStringLiteral(KALDRA_TEST_OUTPUT)).filePath(QString::fromUtf8(leaf)));
}

class SgraphFrame : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
        ASSERT_NE(frame(), nullptr);
        app->main_frame()->mdi_area()->setActiveSubWindow(frame());
        settle();
    }
    void TearDown() override {
        SceneGraphFrame::set_printer_chooser(nullptr);
        ProgramSession::TearDown();
    }
    SceneSetGraphWindow& view() const { return *dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view()); }
    SceneGraphFrame* frame() const { return view().frame(); }
    SceneGraphWindow& window() const { return view().window(); }
    SceneGraphDialogBar& bar() const { return *frame()->dialog_bar(); }
    bool enabled(int id) {
        app->on_update_menu(app->main_frame()->menu_model());
        return app->main_frame()->menu_model().is_enabled(id);
    }
    std::string undo_item() { return menu_text(kUndo); }
    static std::string undo_text(const char* key) {
        return QORMessage("base/NTMenuUndo", QORString(QORMessage(key).text.c_str())).text.c_str();
    }
    void click(int id) {
        QAbstractButton* b = bar().button(id);
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
};

TEST_F(SgraphFrame, TheBarCarriesItsButtonsBitmapsAndLevels) {
    struct Case {
        int id;
        const char* tooltip;
        bool toggle;
    };
    const Case cases[] = {{6111, "Auto Layout", true},
                          {6112, "Layout Now", false},
                          {6114, "Layout Selected", false},
                          {6110, "Print Borders", true}};
    for (const Case& c : cases) {
        QAbstractButton* b = bar().button(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->toolTip().toStdString(), c.tooltip);
        EXPECT_FALSE(b->icon().isNull()) << c.id << ": its bitmap from the data folder";
        EXPECT_EQ(b->isCheckable(), c.toggle) << c.id;
    }
    QComboBox* levels = bar().level_box();
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->count(), 5);
    EXPECT_EQ(levels->itemText(0).toStdString(), "Full Size");
    EXPECT_EQ(levels->itemText(4).toStdString(), "In");
    EXPECT_EQ(levels->currentIndex(), 0) << "the window opens at level 1";
    EXPECT_FALSE(bar().control(SceneGraphDialogBar::kPlaceholder)->isVisible()) << "no owner fills the placeholder";
    EXPECT_TRUE(bar().isVisible());
    // The bar sits along the bottom of the frame, under the canvas.
    const QRect canvas(window().widget()->mapTo(frame(), QPoint(0, 0)), window().widget()->size());
    const QRect strip(bar().mapTo(frame(), QPoint(0, 0)), bar().size());
    EXPECT_GE(strip.top(), canvas.bottom());
    EXPECT_GE(strip.width(), canvas.width());

    frame()->resize(900, 500);
    settle();
    save_shot(frame()->grab().toImage(), "sgraph-frame.png");
}

// Auto layout, the page borders and the two layout buttons, clicked.
TEST_F(SgraphFrame, BarButtonsReachTheWindow) {
    const bool before = window().auto_layout_enabled();
    click(6111);
    EXPECT_NE(window().auto_layout_enabled(), before);
    EXPECT_EQ(bar().button(6111)->isChecked(), window().auto_layout_enabled());
    click(6111);
    EXPECT_EQ(window().auto_layout_enabled(), before);

    click(6110);
    EXPECT_TRUE(window().page_borders_shown());
    click(6110);
    EXPECT_FALSE(window().page_borders_shown());

    // Layout Now and Layout Selected (the output node's upstream): a node
    // moved away goes back to its laid-out place, each time one step of the
    // scene's Edit menu.
    CNodeGraph* g = window().graph();
    CNode* out = g->output_node();
    CNode* n = nullptr;
    ListWalker w(g->nodes());
    while (n == nullptr && w.next() != nullptr)
        if (auto* c = static_cast<CNode*>(w.current()); c != out && g->is_upstream_of_output(c)) n = c;
    ASSERT_NE(n, nullptr);
    click(6112);
    const Vector2 laid = n->position();
    for (int id : {6114, 6112}) {
        n->set_position(laid + Vector2(400, -300));
        window().canvas_view().clear_selection();
        window().canvas_view().select(static_cast<NodeGlyph*>(out->graph_glyph()));
        click(id);
        EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoAutoLayout")) << id;
        EXPECT_EQ(n->position().x, laid.x) << id;
        EXPECT_EQ(n->position().y, laid.y) << id;
    }
}

// The level list: 4 "In" is one level in, 3 "Out" one level out, any other
// index i level i + 1; the list then shows the level reached.
TEST_F(SgraphFrame, TheLevelListSetsTheLevelAndShowsTheOneReached) {
    struct Step {
        Qt::Key key;  // moves the list's choice: Down one on, End "In", Home "Full Size"
        int level;
        int shown;
    };
    const Step steps[] = {
        {Qt::Key_Down, 2, 1},  // "Intermediate"
        {Qt::Key_Down, 3, 2},  // "Global"
        {Qt::Key_Down, 3, 2},  // "Out" past the outermost level stays there
        {Qt::Key_End, 2, 1},   // "In"
        {Qt::Key_Home, 1, 0},  // "Full Size"
        {Qt::Key_End, 1, 0},   // "In" past the innermost level
    };
    QComboBox* levels = bar().level_box();
    levels->setFocus();
    for (const Step& s : steps) {
        QTest::keyClick(levels, s.key);
        settle();
        EXPECT_EQ(window().canvas_view().inq_view_level(0), s.level) << s.key;
        EXPECT_EQ(levels->currentIndex(), s.shown) << s.key;
    }
    // A level set elsewhere (the toolkit's keys) shows in the list too.
    window().set_view_level(3);
    EXPECT_EQ(levels->currentIndex(), 2);
}

TEST(SceneGraphDialogBarLevels, IndexToLevel) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, -1}, {4, -2}};
    for (auto [index, level] : cases) EXPECT_EQ(SceneGraphDialogBar::level_for_index(index), level) << index;
}

// Delete takes the selected nodes as one undo step; Cut, Copy and Paste are
// the pasteboard's on an editable graph.
TEST_F(SgraphFrame, EditDeleteIsAStepAndUndoBringsTheNodeBack) {
    CNode* n = select_removable_node();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(enabled(kDelete));
    EXPECT_TRUE(enabled(kPrint));
    for (int id : {57635, 57634, 57637}) EXPECT_TRUE(enabled(id)) << id;
    choose(kDelete);
    EXPECT_FALSE(graph_holds(n));
    EXPECT_TRUE(app->current_scene()->is_modified());
    EXPECT_EQ(undo_item(), undo_text("scenegraph/UndoDelete"));
    choose(kUndo);
    EXPECT_TRUE(graph_holds(n));
}

// The pasteboard's hook gets Cut, Copy and Paste with the frame's window.
TEST_F(SgraphFrame, CutCopyPasteReachTheInstalledPasteboard) {
    struct Recorder : SceneGraphPasteboardHook {
        std::string calls;
        SceneGraphWindow* seen = nullptr;
        bool cut(SceneGraphWindow& w) override { return seen = &w, calls += "x", false; }
        bool copy(SceneGraphWindow& w) override { return seen = &w, calls += "c", false; }
        bool paste(SceneGraphWindow& w) override { return seen = &w, calls += "v", false; }
    } hook;
    SceneGraphFrame::install_pasteboard_hook(&hook);
    for (int id : {57635, 57634, 57637}) {
        EXPECT_TRUE(enabled(id)) << id;
        choose(id);
    }
    SceneGraphFrame::install_pasteboard_hook(nullptr);
    EXPECT_EQ(hook.calls, "xcv");
    EXPECT_EQ(hook.seen, &window());
}

// A read-only graph: the Edit items are off, and chosen by their keys they
// change nothing.
TEST_F(SgraphFrame, ReadOnlyGraphTakesNoEdit) {
    ASSERT_TRUE(app->open_scene(true, QORString(sample_copy("locked.scene").c_str()), false));
    settle();
    ASSERT_TRUE(app->current_scene()->read_only());
    app->main_frame()->mdi_area()->setActiveSubWindow(frame());
    CNode* n = select_removable_node();
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(enabled(kDelete));
    choose(kDelete);
    EXPECT_TRUE(graph_holds(n));
    // Nor do Cut, Copy and Paste reach a pasteboard.
    struct Counter : SceneGraphPasteboardHook {
        int calls = 0;
        bool cut(SceneGraphWindow&) override { return ++calls, true; }
        bool copy(SceneGraphWindow&) override { return ++calls, true; }
        bool paste(SceneGraphWindow&) override { return ++calls, true; }
    } hook;
    SceneGraphFrame::install_pasteboard_hook(&hook);
    for (int id : {57635, 57634, 57637}) {
        EXPECT_FALSE(enabled(id)) << id;
        choose(id);
    }
    SceneGraphFrame::install_pasteboard_hook(nullptr);
    EXPECT_EQ(hook.calls, 0);
    EXPECT_FALSE(app->current_scene()->is_modified());
}

// A graph spread over two by two pages prints as four A4 sheets, each with
// its own caption under the page.
TEST_F(SgraphFrame, PrintsTheGraphPageByPageToPdf) {
    if (output_of("command -v pdfinfo").empty() || output_of("command -v pdftotext").empty())
        GTEST_SKIP() << "poppler-utils (scripts/deps.sh) are not installed";
    // Two nodes a page apart across and down from the output node.
    CNodeGraph* g = window().graph();
    CNode* out = g->output_node();
    std::vector<CNode*> others;
    ListWalker w(g->nodes());
    while (w.next() != nullptr)
        if (w.current() != out) others.push_back(static_cast<CNode*>(w.current()));
    ASSERT_GE(others.size(), 2u);
    const Vector2 o = out->position();
    for (CNode* n : others) n->set_position(o + Vector2(PageGrid::kPageWidth * 0.5, -PageGrid::kPageHeight * 0.5));
    others[0]->set_position(o + Vector2(PageGrid::kPageWidth * 0.9, -PageGrid::kPageHeight * 0.9));
    window().reattach_graph_watcher();
    PageGrid& grid = *window().page_grid();
    grid.compute();
    ASSERT_EQ(grid.columns(), 2);
    ASSERT_EQ(grid.rows(), 2);
    static constexpr std::time_t kNoon = 1767268800;  // a fixed clock for the captions
    grid.set_clock([] { return kNoon; });

    const std::string pdf = home.file("pages.pdf");
    SceneGraphFrame::set_printer_chooser([pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    ASSERT_TRUE(enabled(kPrint));
    choose(kPrint);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Kept for a person to look at.
    std::filesystem::copy_file(pdf, std::string(KALDRA_TEST_OUTPUT) + "/graph-pages.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string info = output_of("pdfinfo -l 4 '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
    for (int page = 1; page <= 4; ++page)
        EXPECT_NE(info.find("Page    " + std::to_string(page) + " size:  595 x 842 pts (A4)"), std::string::npos) << info;
    for (int page = 1; page <= 4; ++page) {
        const std::string text = output_of("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                           " '" + pdf + "' -");
        EXPECT_NE(text.find(grid.caption(page).c_str()), std::string::npos) << page << ": " << text;
    }
    EXPECT_EQ(std::string(grid.caption(4).c_str()).substr(0, 9), "Sheet 2B ");
}

// The printer is asked before anything is printed; a cancel prints nothing.
TEST_F(SgraphFrame, ACancelledPrintWritesNothing) {
    const std::string pdf = home.file("none.pdf");
    int asked = 0;
    SceneGraphFrame::set_printer_chooser([&asked, pdf](QPrinter& p) {
        ++asked;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
        return false;
    });
    choose(kPrint);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// The node panel the Tools menu shows: the repository window.
class NodePanelTabs : public SgraphFrame {
protected:
    RepositoryWindow& panel() {
        auto* p = dynamic_cast<RepositoryPanel*>(installed_node_panel());
        EXPECT_NE(p, nullptr);
        p->window();
        return *p->repository();
    }
    int in_category(int c) {
        int n = 0;
        ListWalker w(panel().prototypes());
        while (w.next() != nullptr) n += panel().category_of(*static_cast<CNode*>(w.current())) == c;
        return n;
    }
    // Glyphs in the top row of the grid.
    int columns() {
        int n = 0;
        double top = 0;
        for (DisplayGraphic* d = panel().canvas_view().inq_display_list().first(); d != nullptr; d = d->next())
            if (auto* g = dynamic_cast<NodeGlyph*>(d)) {
                if (n == 0) top = g->node()->position().y;
                if (g->node()->position().y != top) break;
                ++n;
            }
        return n;
    }
};

TEST_F(NodePanelTabs, ToolsNodePanelShowsThePanelWithItsTabs) {
    EXPECT_TRUE(enabled(kNodePanel));
    choose(kNodePanel);
    ASSERT_NE(panel().frame(), nullptr);
    EXPECT_TRUE(panel().frame()->isVisible());
    EXPECT_EQ(panel().frame()->windowTitle().toStdString(), "Node Panel");
    EXPECT_EQ(app->main_frame()->mdi_area()->activeSubWindow(), panel().frame());
    // Shown at its placement, not shrunk to its form's small template.
    EXPECT_GE(panel().frame()->width(), 300);
    EXPECT_GE(panel().frame()->height(), 200);
    NodePanelTabCtrl* tabs = panel().tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_GT(tabs->count(), 1);
    EXPECT_EQ(panel().shown_count(), in_category(panel().current_category()));
    EXPECT_GT(panel().shown_count(), 0);
    // It joins the window layouts under its own name.
    ASSERT_NE(panel().layout_window(), nullptr);
    EXPECT_EQ(std::string(panel().layout_window()->layout_name().c_str()), "NodePanel");
    EXPECT_TRUE(window_layout_manager().is_registered(panel().layout_window()));
    panel().frame()->resize(420, 260);
    settle();
    save_shot(panel().frame()->grab().toImage(), "node-panel.png");
    // The close box only hides it; the menu shows it again.
    panel().frame()->close();
    EXPECT_FALSE(panel().frame()->isVisible());
    NodePanelFrame* same = panel().frame();
    choose(kNodePanel);
    EXPECT_EQ(panel().frame(), same);
    EXPECT_TRUE(same->isVisible());
}

TEST_F(NodePanelTabs, CategoriesAreTabsWithTheirAmpersandShownOnce) {
    NodePanelTabCtrl* tabs = panel().tabs();
    ASSERT_NE(tabs, nullptr);
    const int base = tabs->count();
    const std::string first = tabs->tabText(0).toStdString();
    struct Case {
        const char* name;
        int count;
    };
    const Case cases[] = {{"Wash&Line", base + 1}, {"Wash&Line", base + 1}, {"", base + 1}, {first.c_str(), base + 1},
                          {"Sound Test", base + 2}};
    for (const Case& c : cases) {
        panel().add_category(QORString(c.name));
        EXPECT_EQ(tabs->count(), c.count) << c.name;
    }
    EXPECT_EQ(tabs->tabText(base).toStdString(), "Wash&&Line") << "written doubled, so that one shows";
    EXPECT_EQ(panel().category_index(QORString("Wash&Line")), base);
    EXPECT_EQ(panel().category_index(QORString("Wash&&Line")), -1);
    EXPECT_EQ(panel().category_index(QORString("Sound Test")), base + 1);
    EXPECT_EQ(panel().category_index(QORString("Nothing")), -1);
}

// Clicking a tab shows its category; a typed letter jumps as its capital
// does; keys the jump leaves go to the tab strip.
TEST_F(NodePanelTabs, TabsAndTypedLettersReachTheRepository) {
    choose(kNodePanel);
    NodePanelTabCtrl* tabs = panel().tabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->count(), 2);
    settle();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
    EXPECT_EQ(panel().current_category(), 2);
    EXPECT_EQ(panel().shown_count(), in_category(2));
    NodeGraphCanvas& canvas = panel().canvas_view();
    for (const auto& [key, modifier] : {std::pair{Qt::Key_Z, Qt::NoModifier}, std::pair{Qt::Key_A, Qt::ShiftModifier},
                                        std::pair{Qt::Key_M, Qt::NoModifier}}) {
        const int capital = 'A' + (key - Qt::Key_A);
        ASSERT_TRUE(panel().key_jump(capital));
        const double jumped = canvas.inq_origin().y;
        panel().layout();
        QTest::keyClick(tabs, key, modifier);
        EXPECT_DOUBLE_EQ(canvas.inq_origin().y, jumped) << char(capital);
    }
    EXPECT_EQ(panel().current_category(), 2) << "a jump leaves the tab";
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(panel().current_category(), 1) << "the arrow is the tab strip's";

    // The form's controls follow the frame: the tabs its width, the canvas both.
    QWidget* canvas_control = panel().frame()->form()->canvas_control();
    const QSize tab_size = tabs->size(), canvas_size = canvas_control->size();
    panel().frame()->resize(panel().frame()->size() + QSize(120, 80));
    settle();
    EXPECT_EQ(tabs->width(), tab_size.width() + 120);
    EXPECT_EQ(tabs->height(), tab_size.height());
    EXPECT_EQ(canvas_control->size(), canvas_size + QSize(120, 80));
    // Every prototype, laid out again to the wider canvas.
    panel().select_index(-1);
    panel().refresh();
    const int before = columns();
    panel().frame()->resize(panel().frame()->size() + QSize(int(3 * panel().cell_width()) + 1, 0));
    settle();
    EXPECT_GE(columns(), before + 3);
}

}  // namespace sgraph_frame_tests
