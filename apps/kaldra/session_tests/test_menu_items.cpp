// Every item of the main frame's menus, with the sample scene open: an
// enabled item does what it says, visibly; an item whose window or command
// is not built yet is disabled by the menu's update handler. The items are
// read from the frame's own menus, so a new item without a row fails.
#include "QtApplication.h"
#include "QtTestEnv.h"
#include "MFCCoverSheetWindow.h"
#include "ProgramSession.h"
#include "QtApplication.h"
#include "QtTestEnv.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>

#include <filesystem>
#include <functional>
#include <map>

#include "BaseCell.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "CellData.h"
#include "QORMessage.h"
#include "SmallUtils.h"
#include "SubColumn.h"
#include "Column.h"
#include "ColumnView.h"
#include "CanvasHostWidget.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "FakeDialogRunner.h"
#include "FakePrintSetupService.h"
#include "FakeShellOpener.h"
#include "FileUtils.h"
#include "XSheetFindDialog.h"
#include "XSheetFinder.h"
#include "InspectorWindow.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "NodePanel.h"
#include "PreferencesDialog.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QORWindowLayouts.h"
#include "WindowLayoutManager.h"
#include "ProgressMonitor.h"
#include "NodePanelSeam.h"
#include "RepositoryPanel.h"
#include "SceneFrameRender.h"
#include "SceneGraphFrame.h"
#include "SceneGraphPasteboard.h"
#include "CNodeInkPaint.h"
#include "PalPalette.h"
#include "PaletteCommands.h"
#include "PaletteControllers.h"
#include "PaletteRepoRegistry.h"
#include "PaletteSubColumn.h"
#include "PaletteWindow.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "XSheet.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// What choosing the item must do.
enum class Expect {
    kEffect,    // enabled, and the check sees its effect
    kDisabled,  // disabled by the update handler
    kReaches,   // another's command: only its effect is checked
};

struct MenuItem {
    int id;
    std::string text;
};

void collect(QMenu* menu, std::vector<MenuItem>& out) {
    for (QAction* a : menu->actions()) {
        if (a->menu()) collect(a->menu(), out);
        else if (!a->isSeparator() && a->data().isValid() && a->data().toInt() != 0)
            out.push_back({a->data().toInt(), a->text().toStdString()});
    }
}

// Answers the next modal file dialog with the path (empty: cancels it);
// gives up after a while when none comes.
bool exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

class MenuItems : public ProgramSession {
protected:
    struct Row {
        Expect expect;
        std::function<void()> prepare;  // before the idle update that sets the item's state
        std::function<bool()> effect;   // after the item was chosen
    };

    void SetUp() override {
        ProgramSession::SetUp();
        open_sample();
    }

    void open_sample() { ASSERT_TRUE(open(sample_copy())); }

    // The program's next file dialogs choose the path, as a person typing it
    // would; restart() forgets it.
    void answer_file_dialog(const std::string& path) { ProgramSession::dialogs.path = QString::fromStdString(path); }

    // A new program with the sample open, for an item that changes it.
    void restart() {
        app.reset();
        alerts.texts.clear();
        alerts.script.clear();
        exits.clear();
        opener.opened.clear();
        dialogs.runs = 0;
        ProgramSession::dialogs.path.clear();
        printer.opened_on.clear();
        app = std::make_unique<KaldraProgram>(&test_app());
        ASSERT_TRUE(app->init_instance());
        open_sample();
    }

    std::vector<MenuItem> frame_items() {
        std::vector<MenuItem> items;
        QtMenuModel& model = app->main_frame()->menu_model();
        for (int m = 0; m < model.menu_count(); ++m) collect(model.menu(m), items);
        return items;
    }
    bool enabled(int id) { return app->main_frame()->menu_model().is_enabled(id); }
    // The menu that holds the item opens, as the user opens it.
    void open_menu_of(int id) {
        QAction* a = app->main_frame()->menu_model().find(id);
        for (QObject* p = a ? a->parent() : nullptr; p != nullptr; p = p->parent())
            if (auto* menu = qobject_cast<QMenu*>(p); menu && !qobject_cast<QMenu*>(menu->parent())) {
                menu->aboutToShow();  // the signal, as Qt sends it
                return;
            }
    }

    SceneWindowSet& set() { return *app->scene_window_set(); }
    int graph_nodes() { return app->current_scene()->graph()->nodes().count(); }
    // A node of the graph window other than the output, selected alone; the
    // graph window is the current child and the count before is kept.
    void select_graph_node() {
        SceneGraphWindow& w = graph_view().window();
        graph_view().to_front();
        NodeGraphCanvas& canvas = w.canvas_view();
        canvas.clear_selection();
        for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
            if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != w.graph()->output_node()) {
                canvas.select(g);
                break;
            }
        nodes_before = graph_nodes();
    }
    int nodes_before = 0;
    SceneSetGraphWindow& graph_view() { return *dynamic_cast<SceneSetGraphWindow*>(set().graph_view()); }
    QMdiSubWindow* graph_child() {
        return graph_view().frame();
    }

    std::map<int, Row> rows();

    XSheetWindow_WIN32& sheet() { return *dynamic_cast<XSheetWindow_WIN32*>(set().xsheet_seam()); }
    QMdiSubWindow* sheet_child() { return sheet().frame()->frame(); }
    QMdiSubWindow* drawing_child() {
        auto* owner = dynamic_cast<DrawingWindowFrame*>(set().drawing_seam());
        DrawingWindow* w = owner != nullptr ? owner->inq_drawing_window() : nullptr;
        return w != nullptr ? w->mdi_child()->frame() : nullptr;
    }
    SubColumnView& sheet_view(int i) { return *sheet().root_view()->children().at(static_cast<std::size_t>(i)); }
    // Whether the sheet's last column holds one sub-column of the class.
    bool last_column_holds(const char* class_name) {
        const QORLinkOb* tail = app->current_scene()->xsheet()->tracks().tail();
        const auto* c = tail != nullptr ? dynamic_cast<Column*>(tail->object()) : nullptr;
        return c != nullptr && c->track_count() == 1 &&
               std::string(static_cast<SubColumn*>(c->tracks().head()->object())->class_name()) == class_name;
    }
    // An empty sub-column put into the second column and shown there.
    SubColumn* empty_track_in_second_column() {
        auto& view = static_cast<ColumnView&>(sheet_view(1));
        auto* track = new SubColumn;
        track->make_header_cells();
        static_cast<Column*>(view.subcolumn())->add_sub_column(track, nullptr);
        view.add_child_for(track, false);
        return track;
    }
    bool all_widths(double most) {
        for (SubColumnView* v : sheet().root_view()->children())
            if (v->inq_width() > most) return false;
        return true;
    }
    SubColumn* track = nullptr;
    // The first sub-column outside the pinned column with at least two keys, selected
    // alone (the Timing menu then acts on all its keys), and its keys as "frame:label".
    SubColumnView* timed = nullptr;
    std::vector<std::string> timed_before;
    std::vector<std::string> timed_keys() const {
        std::vector<std::string> out;
        for (BaseCell* c = timed->subcolumn()->keys().head(); c != nullptr; c = c->next()) {
            const CellData* d = c->stored_data();
            const QORString* l = d != nullptr ? d->label() : nullptr;
            out.push_back(std::to_string(c->frame()) + ":" + (l != nullptr ? l->c_str() : ""));
        }
        return out;
    }
    void select_timed() {
        random_restart();
        for (SubColumnView* column : sheet().root_view()->children()) {
            auto* c = dynamic_cast<ColumnView*>(column);
            if (c == nullptr || column == sheet().root_view()->pinned_column()) continue;
            for (SubColumnView* v : c->children())
                if (timed == nullptr && v->subcolumn() != nullptr && v->subcolumn()->keys().count() >= 2) timed = v;
        }
        ASSERT_NE(timed, nullptr);
        timed->set_selected(true);
        timed_before = timed_keys();
    }
    // The keys' frames on n's from the first, labels kept.
    bool timed_on(int n) const {
        std::vector<std::string> expected;
        int f = 0;
        for (const std::string& k : timed_before) {
            f = expected.empty() ? std::stoi(k) : f + n;
            expected.push_back(std::to_string(f) + k.substr(k.find(':')));
        }
        return timed_keys() == expected;
    }
    // The Window menu lists the children in the order they were last active,
    // so choosing an item reorders the names: the choice leaves one of the
    // scene's children active.
    bool activates() {
        QMdiSubWindow* active = app->main_frame()->mdi_area()->activeSubWindow();
        auto* cover = dynamic_cast<MFCCoverSheetWindow*>(app->scene_window_set()->cover_sheet_seam());
        return active != nullptr && (active == sheet_child() || active == graph_child() || active == drawing_child() ||
                                     (cover != nullptr && active == cover->frame()));
    }

    FakePrintSetupService printer;
    ScopedPrintSetupService scoped_printer{&printer};
    FakeShellOpener opener;
    ScopedShellOpener scoped_opener{&opener};
    // The window of the first palette of the sample's painted level, opened
    // as the key-cell page's "Edit..." opens it.
    PaletteWindow* open_palette_window() {
        QORScene* scene = app->current_scene();
        KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(scene);
        for (QORLinkOb* l = scene->graph()->nodes().head(); l != nullptr && repo != nullptr; l = l->next()) {
            auto* level = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object()));
            auto* track = level != nullptr ? dynamic_cast<PaletteSubColumn*>(level->get_sub_column(2)) : nullptr;
            if (track == nullptr) continue;
            repo->open_window(track->model_key(0), 0, track->first_key_cell());
            settle();
            return PaletteWindow::current();
        }
        return nullptr;
    }

    FakeDialogRunner dialogs;
    ScopedDialogRunner scoped_dialogs{&dialogs};
    int palettes_asked = 0;
    CNode* node = nullptr;
    int nodes = 0;
    QRect before;
    // Prints to a file in the home folder instead of asking.
    struct PrintToFile {
        ~PrintToFile() { SceneGraphFrame::set_printer_chooser(nullptr); }
    } print_to_file;
};

std::map<int, MenuItems::Row> MenuItems::rows() {
    const Row disabled{Expect::kDisabled, nullptr, nullptr};
    auto help = [this](const char* page) {
        return Row{Expect::kEffect, nullptr, [this, page] {
                       const std::string file = std::string(program_folder().c_str()) + "/" + page;
                       return opener.opened == std::vector<std::string>{"file:" + file} && exists(file);
                   }};
    };
    // Cascade and tile place the scene-graph child anew.
    auto arranges = Row{Expect::kReaches, [this] { graph_child()->setGeometry(40, 30, 120, 90); },
                        [this] { return graph_child()->geometry() != QRect(40, 30, 120, 90); }};
    auto renders = Row{Expect::kEffect,
                       [this] { answer_file_dialog(home.file("out.tif")); },
                       [this] {
                           const int frames = app->current_scene()->frame_count();
                           return frames > 0 && exists(home.file("out_0001.tif")) &&
                                  exists(home.file("out_" + std::string(4 - std::to_string(frames).size(), '0') +
                                                   std::to_string(frames) + ".tif")) &&
                                  alerts.texts.empty();
                       }};
    auto opens = [this](bool read_only) {
        return Row{Expect::kEffect, [this] { answer_file_dialog(sample_copy("second.scene")); },
                   [this, read_only] {
                       return app->window_sets().size() == 2 && app->current_scene()->read_only() == read_only;
                   }};
    };
    return {
        // File
        {57600, {Expect::kEffect, nullptr, [this] { return app->window_sets().size() == 2; }}},
        {57601, opens(false)},
        {51111, opens(true)},
        {57602, {Expect::kReaches, nullptr, [this] { return app->window_sets().empty(); }}},
        {57603, {Expect::kEffect, [this] { app->current_scene()->mark_modified(); },
                 [this] { return !app->current_scene()->is_modified() && alerts.texts.empty(); }}},
        {51000, {Expect::kEffect, [this] { answer_file_dialog(home.file("copy.scene")); },
                 [this] { return exists(home.file("copy.scene")) && app->current_scene()->name() == home.file("copy.scene").c_str(); }}},
        {51050, {Expect::kEffect, [this] { printer.answer.paper = "A3", printer.answer.landscape = true; },
                 [this] { return printer.opened_on.size() == 1 && app->printer_setup() == printer.answer; }}},
        // The scene graph's frame prints its pages.
        {57607, {Expect::kEffect,
                 [this] {
                     app->main_frame()->mdi_area()->setActiveSubWindow(graph_child());
                     const std::string pdf = home.file("graph.pdf");
                     SceneGraphFrame::set_printer_chooser([pdf](QPrinter& p) {
                         p.setOutputFormat(QPrinter::PdfFormat);
                         p.setOutputFileName(QString::fromStdString(pdf));
                         return true;
                     });
                 },
                 [this] { return exists(home.file("graph.pdf")) && std::filesystem::file_size(home.file("graph.pdf")) > 0; }}},
        {51051, {Expect::kEffect, [this] { answer_file_dialog(home.write("tone.wav", wav_bytes(800))); },
                 [this] { return app->current_scene()->xsheet()->tracks_of_type(5).size() == 1 && alerts.texts.empty(); }}},
        {51055, {Expect::kEffect,
                 [this] {
                     nodes = app->current_scene()->graph()->nodes().count();
                     answer_file_dialog(home.write("shapes.eps", "%!PS\n0 0 moveto 9 0 lineto 0 9 lineto fill\n"));
                 },
                 [this] { return app->current_scene()->graph()->nodes().count() == nodes + 1 && alerts.texts.empty(); }}},
        // A pencil test of one level, whose node joins the graph.
        {51052, {Expect::kEffect,
                 [this] {
                     nodes = app->current_scene()->graph()->nodes().count();
                     std::filesystem::create_directories(home.file("menu_pt/lev"));
                     answer_file_dialog(home.write("menu_pt/test.comp", std::string("\x78\x92\x74\x82\x01\0\0\0", 8) + "lev 0 0 0 0\n"));
                 },
                 [this] { return app->current_scene()->graph()->nodes().count() == nodes + 1 && alerts.texts.empty(); }}},
        // Un-named data with no track selected: the import reports it.
        {51053, {Expect::kEffect, [this] { answer_file_dialog(home.write("pan.motion", "Un-named Data:\n1 5000\n")); },
                 [this] { return alerts.texts == std::vector<std::string>{QORMessage("xsheet/MotionUnnamedData").text.c_str()}; }}},
        {51054, disabled},  // XSheet window
        {51001, {Expect::kReaches, nullptr, [] { return exits == std::vector<int>{0}; }}},
        // Edit: Undo and Redo mark the XSheet window edited even with nothing to undo.
        {57643, {Expect::kReaches, nullptr, [this] { return set().xsheet_window().edited; }}},
        {57644, {Expect::kReaches, nullptr, [this] { return set().xsheet_window().edited; }}},
        // Cut, Copy, Paste and Delete: the scene-graph window's nodes.
        {57635, {Expect::kEffect, [this] { select_graph_node(); }, [this] { return graph_nodes() == nodes_before - 1; }}},
        {57634, {Expect::kEffect, [this] { select_graph_node(); },
                 [] { return SceneGraphPasteboard::instance().copied_nodes().count() == 1; }}},
        {57637, {Expect::kEffect,
                 [this] {
                     select_graph_node();
                     SceneGraphPasteboard::instance().copy(graph_view().window());
                 },
                 [this] { return graph_nodes() == nodes_before + 1; }}},
        {57636, {Expect::kEffect, [] { XSheetFinder::instance().dialog()->hide(); },
                 [] { return XSheetFinder::instance().dialog()->isVisible(); }}},
        {51002, {Expect::kEffect, [this] { select_graph_node(); }, [this] { return graph_nodes() == nodes_before - 1; }}},
        // Empty XSheet, answered "base/Yes".
        {51056, {Expect::kEffect, [this] { alerts.script = {0}; },
                 [this] { return app->current_scene()->xsheet()->list_key_cells().empty() && alerts.texts.size() == 1; }}},
        // View
        {51074, {Expect::kEffect, [this] { drawing_child()->hide(); }, [this] { return drawing_child()->isVisible(); }}},
        {51077, {Expect::kEffect, [this] { graph_child()->hide(); }, [this] { return graph_child()->isVisible(); }}},
        {51075, {Expect::kEffect, [this] { sheet_child()->hide(); }, [this] { return sheet_child()->isVisible(); }}},
        {51076, {Expect::kEffect, nullptr, [this] {
                     auto* cover = dynamic_cast<MFCCoverSheetWindow*>(app->scene_window_set()->cover_sheet_seam());
                     return cover != nullptr && cover->frame()->isVisible();
                 }}},
        {51078, {Expect::kEffect, nullptr, [] {
                     QMdiSubWindow* f = inspector_window().frame();
                     return f != nullptr && f->isVisible();
                 }}},
        // Scene
        {51059, {Expect::kEffect, [this] { (node = select_first_node())->set_disabled(true); },
                 [this] { return node && !node->disabled() && app->current_scene()->is_modified(); }}},
        {51060, {Expect::kEffect, [this] { node = select_first_node(); },
                 [this] { return node && node->disabled() && app->current_scene()->is_modified(); }}},
        {51061, disabled},  // no collapsed group: the node core has none yet
        // XSheet: the XSheet window (ringing needs selected keys)
        {51057, {Expect::kEffect, nullptr, [this] { return last_column_holds("NotesSubColumn"); }}},
        {51058, {Expect::kEffect, nullptr, [this] { return last_column_holds("FrameNumberSubColumn"); }}},
        {51008, {Expect::kEffect, [this] { sheet_view(1).set_selected(true); },
                 [this] { return sheet_view(1).inq_width() == 4.0 && sheet_view(0).inq_width() > 8.0; }}},
        {51010, {Expect::kEffect, [this] { sheet_view(1).set_selected(true); },
                 [this] { return sheet_view(1).inq_width() == 0.0 && sheet_view(0).inq_width() > 8.0; }}},
        {51009, {Expect::kEffect, nullptr, [this] { return all_widths(8.0); }}},
        {51011, {Expect::kEffect, nullptr, [this] { return all_widths(0.0); }}},
        {51012, {Expect::kEffect, [this] { sheet_view(1).contract(); }, [this] { return !all_widths(8.0) && sheet_view(1).inq_width() > 8.0; }}},
        {51013, {Expect::kEffect, [this] { sheet_view(1).contract(), sheet_view(1).set_selected(true); },
                 [this] { return sheet_view(1).inq_width() > 8.0; }}},
        {51014, {Expect::kEffect, [this] { track = empty_track_in_second_column(), sheet_view(1).set_selected(true); },
                 [this] { return (track->display() & 1) != 0; }}},
        {51015, {Expect::kEffect, [this] { track = empty_track_in_second_column(); },
                 [this] { return (track->display() & 1) != 0; }}},
        {51016, {Expect::kEffect,
                 [this] { track = empty_track_in_second_column(), track->hide(), sheet_view(1).set_selected(true); },
                 [this] { return (track->display() & 1) == 0; }}},
        {51021, {Expect::kEffect, nullptr, [this] { return sheet().frame()->header_shown(); }}},
        {51020, {Expect::kEffect, [this] { sheet().show_header_area(true); },
                 [this] { return !sheet().frame()->header_shown(); }}},
        {51023, disabled},
        // Timing: the XSheet window
        // The first timed track is the painted level's drawing track, timed by
        // its drawing numbers: the sample's keys already stand on theirs.
        {51062, {Expect::kEffect, [this] { select_timed(); },
                 [this] { return alerts.texts.empty() && timed_keys() == timed_before; }}},
        // The labels in reverse order on the same frames.
        {51063, {Expect::kEffect, [this] { select_timed(); },
                 [this] {
                     std::vector<std::string> now = timed_keys();
                     if (now.size() != timed_before.size()) return false;
                     for (std::size_t i = 0; i < now.size(); ++i) {
                         const std::string& a = now[i];
                         const std::string& b = timed_before[now.size() - 1 - i];
                         if (a.substr(0, a.find(':')) != timed_before[i].substr(0, timed_before[i].find(':')) ||
                             a.substr(a.find(':')) != b.substr(b.find(':')))
                             return false;
                     }
                     return true;
                 }}},
        // Shuffled from the generator's first numbers: the same frames, another order.
        {51064, {Expect::kEffect, [this] { select_timed(); },
                 [this] {
                     std::vector<std::string> now = timed_keys();
                     return now != timed_before && now.size() == timed_before.size() && app->current_scene()->is_modified();
                 }}},
        // On a sheet long enough for the copies.
        {51095, {Expect::kEffect, [this] { select_timed(), sheet().set_length(sheet().xsheet()->frame_count() + 60); },
                 [this] { return timed_keys().size() == 2 * timed_before.size() && alerts.texts.empty(); }}},
        {51096, {Expect::kEffect, [this] { select_timed(), sheet().set_length(sheet().xsheet()->frame_count() + 60); },
                 [this] { return timed_keys().size() > 2 * timed_before.size() && alerts.texts.empty(); }}},
        {51065, {Expect::kEffect, [this] { select_timed(); }, [this] { return timed_on(1); }}},
        {51079, {Expect::kEffect, [this] { select_timed(); }, [this] { return timed_on(2); }}},
        {51080, {Expect::kEffect, [this] { select_timed(); }, [this] { return timed_on(3); }}},
        {51081, {Expect::kEffect, [this] { select_timed(); }, [this] { return timed_on(4); }}},
        {51082, {Expect::kEffect, [this] { select_timed(); }, [this] { return timed_on(8); }}},
        // Nothing selected: it says what to select.
        {51099, {Expect::kEffect, nullptr, [this] {
                     return alerts.texts == std::vector<std::string>{"Select one drawing column to take the lip sync into."};
                 }}},
        {51066, disabled}, {51067, disabled}, {51068, disabled},
        // Palette: on the window of the sample's painted level's first palette
        {51043, {Expect::kEffect, [this] { open_palette_window()->controller().select_all(); },
                 [] { return PaletteWindow::current()->controller().selected_attributes().empty(); }}},
        {51044, {Expect::kEffect, [this] { open_palette_window(); }, [this] { return dialogs.runs == 1; }}},
        {51045, {Expect::kEffect, [this] { open_palette_window(); }, [] {
                     PaletteWindowController& c = PaletteWindow::current()->controller();
                     return static_cast<int>(c.selected_attributes().size()) == c.palette()->inq_count();
                 }}},
        {51046, {Expect::kEffect, [this] { open_palette_window(); }, [] {
                     return colour_correction_target().shown &&
                            colour_correction_target().palette == PaletteWindow::current()->controller().palette();
                 }}},
        // The model's first palette is neither deleted nor promoted: it is primary.
        {51048, {Expect::kEffect, [this] { open_palette_window(); }, [this] {
                     return alerts.texts.size() == 1 &&
                            alerts.texts[0].find("first palette of its colour model") != std::string::npos;
                 }}},
        {51049, {Expect::kEffect, [this] {
                     open_palette_window();
                     set_palette_chooser([this]() -> PalPalette* {
                         ++palettes_asked;
                         return nullptr;
                     });
                 }, [this] {
                     set_palette_chooser(nullptr);
                     return palettes_asked == 1;
                 }}},
        // Tools
        {51083, disabled},  // colour windows
        {51084, {Expect::kReaches, nullptr, [this] { return app->replay_window(false) != nullptr; }}},
        {51085, {Expect::kEffect, nullptr, [] {
                     auto* panel = dynamic_cast<RepositoryPanel*>(installed_node_panel());
                     return panel != nullptr && panel->frame() != nullptr && panel->frame()->isVisible();
                 }}},
        {51110, {Expect::kEffect, nullptr, [this] {
                     for (QMdiSubWindow* w : app->main_frame()->mdi_area()->subWindowList())
                         if (w->isVisible() && w->windowTitle() == "Level Inspector") return true;
                     return false;
                 }}},
        {51202, {Expect::kEffect, nullptr, [this] {
                     for (QMdiSubWindow* w : app->main_frame()->mdi_area()->subWindowList())
                         if (w->isVisible() && w->windowTitle() == "Phoneme Configuration") return true;
                     return false;
                 }}},
        {51031, renders},
        {51200, renders},
        {51032, disabled},  // ink-and-paint levels
        {51086, {Expect::kEffect, nullptr, [this] { return app->preferences_dialog() != nullptr; }}},
        {51087, disabled},  // node preference files
        {51201, {Expect::kEffect, nullptr, [this] { return app->plugin_info_window() != nullptr; }}},
        // 3D: the 3D windows
        {4051, disabled}, {4052, disabled}, {4053, disabled}, {4054, disabled}, {4055, disabled},
        {4056, disabled}, {4057, disabled},
        // Window
        {32013, arranges},
        {32000, arranges},
        {32001, arranges},
        {32002, arranges},
        // The Window menu's children, in the order the frame lists them.
        {32003, {Expect::kReaches, nullptr, [this] { return activates(); }}},
        {32004, {Expect::kReaches, nullptr, [this] { return activates(); }}},
        {32005, {Expect::kReaches, nullptr, [this] { return activates(); }}},
        // Help
        {51069, help("manual/Intro.html")},
        {51070, help("manual/Contents.html")},
        {57666, help("manual/Index.html")},
        {51097, help("tutorial/tutorial.html")},
        {51071, {Expect::kEffect, nullptr, [this] { return dialogs.runs == 1; }}},
    };
}

TEST_F(MenuItems, EveryItemOfTheFramesMenusHasARowAndEveryRowAnItem) {
    std::map<int, Row> table = rows();
    for (const MenuItem& item : frame_items()) {
        EXPECT_EQ(table.count(item.id), 1u) << item.id << " " << item.text << " has no row";
        table.erase(item.id);
    }
    for (const auto& [id, row] : table) ADD_FAILURE() << id << " is in no menu";
}

TEST_F(MenuItems, ItemsOfWindowsStillToComeAreDisabled) {
    const std::map<int, Row> table = rows();
    for (const MenuItem& item : frame_items()) {
        const auto it = table.find(item.id);
        if (it == table.end() || it->second.expect != Expect::kDisabled) continue;
        EXPECT_FALSE(enabled(item.id)) << item.id << " " << item.text;
        // Chosen all the same (by its accelerator, say), it changes nothing.
        choose(item.id);
        EXPECT_EQ(app->window_sets().size(), 1u) << item.id;
        EXPECT_FALSE(app->current_scene()->is_modified()) << item.id << " " << item.text;
    }
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(MenuItems, EveryEnabledItemHasAVisibleEffect) {
    const std::map<int, Row> table = rows();
    for (const MenuItem& item : frame_items()) {
        const auto found = table.find(item.id);
        if (found == table.end() || found->second.expect == Expect::kDisabled) continue;
        SCOPED_TRACE(std::to_string(item.id) + " " + item.text);
        restart();
        timed = nullptr;
        const Row& row = found->second;
        if (row.prepare) row.prepare();
        settle();
        open_menu_of(item.id);
        if (row.expect == Expect::kEffect) {
            EXPECT_TRUE(enabled(item.id));
        }
        choose(item.id);
        EXPECT_TRUE(row.effect()) << "choosing it had no effect";
    }
}

TEST_F(MenuItems, AReadOnlySceneDisablesItsFilteredItemsButNotPreferences) {
    ASSERT_TRUE(app->open_scene(true, QORString(sample_copy("locked.scene").c_str()), false));
    settle();
    ASSERT_TRUE(app->current_scene()->read_only());
    // Save, Save As, the renders and Plugin Info are filtered; Close, Page
    // Setup, Replay, Preferences and the scene graph are not.
    for (int id : {57603, 51000, 51031, 51200, 51201}) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {57602, 51050, 51084, 51086, 51077}) EXPECT_TRUE(enabled(id)) << id;
    const auto stamp = std::filesystem::last_write_time(home.file("locked.scene"));
    choose(57603);  // Ctrl+S
    EXPECT_EQ(std::filesystem::last_write_time(home.file("locked.scene")), stamp);
    choose(51086);
    ASSERT_NE(app->preferences_dialog(), nullptr);
}

TEST_F(MenuItems, PreferencesLabelsHaveTheirAmpersand) {
    choose(51086);
    ASSERT_NE(app->preferences_dialog(), nullptr);
    std::vector<std::string> labels;
    for (QLabel* l : app->preferences_dialog()->findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Ink & Paint"), labels.end());
    for (const std::string& l : labels) EXPECT_EQ(l.find("  "), std::string::npos) << l;
}

TEST_F(MenuItems, ReadOnlyGraphOffersNoEnableOrDisable) {
    ASSERT_TRUE(app->open_scene(true, QORString(sample_copy("locked.scene").c_str()), false));
    settle();
    node = select_first_node();
    ASSERT_NE(node, nullptr);
    open_menu_of(51060);
    EXPECT_FALSE(enabled(51060));
    choose(51060);
    EXPECT_FALSE(node->disabled());
}

namespace {

// Asks to stop once it has been polled the given number of times.
struct StoppingMonitor : ProgressMonitor {
    int polls_left;
    explicit StoppingMonitor(int polls) : polls_left(polls) {}
    bool poll(int) override { return polls_left-- <= 0; }
};

}  // namespace

TEST_F(MenuItems, RenderStopsWhenAskedAndReportsAFrameItCannotWrite) {
    QORScene& scene = *app->current_scene();
    ASSERT_GT(scene.frame_count(), 1);
    // Stopped during the first frame: nothing written, no file left behind.
    StoppingMonitor stop(1);
    const SceneFrameRender::Outcome stopped =
        SceneFrameRender::run(scene, home.file("s_####.tif"), 1, scene.frame_count(), 64, &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.written, 0);
    EXPECT_FALSE(exists(home.file("s_0001.tif")));
    // A folder that is not there: the first frame's write fails and names its file.
    const SceneFrameRender::Outcome failed =
        SceneFrameRender::run(scene, home.file("missing/f_##.tif"), 1, 2, 64, nullptr);
    EXPECT_FALSE(failed.stopped);
    EXPECT_EQ(failed.written, 0);
    EXPECT_EQ(failed.failed_frame, 1);
    EXPECT_TRUE(failed.write_failed);
    EXPECT_EQ(failed.file, home.file("missing/f_01.tif"));
}

TEST(SceneFrameRenderPattern, ChosenNamesGetAFrameNumberRunAndAnImageType) {
    const std::pair<const char*, const char*> cases[] = {
        {"/r/shot.tif", "/r/shot_####.tif"},   {"/r/shot", "/r/shot_####.tif"},
        {"/r/shot.tga", "/r/shot_####.tga"},   {"/r/shot_##.tiff", "/r/shot_##.tiff"},
        {"/r/a#b/shot.tif", "/r/a#b/shot_####.tif"},
    };
    for (const auto& [chosen, pattern] : cases) EXPECT_EQ(SceneFrameRender::pattern_for(chosen), pattern) << chosen;
}

TEST_F(MenuItems, LayoutKeysReachTheLayoutCommand) {
    // Alt+0 to Alt+9 have no menu item; with no layout stored each arranges
    // the current set's windows.
    // Placements kept by windows that closed in earlier cases are no stored set here.
    for (int n = 0; n < QORWindowLayouts::kSets; ++n) window_layout_manager().layouts().clear_set(n);
    for (int id = 51100; id <= 51109; ++id) {
        const int before = set().xsheet_window().raised;
        choose(id);
        EXPECT_GT(set().xsheet_window().raised, before) << id;
    }
}

TEST_F(MenuItems, CancelledPageSetupKeepsThePrinterSetup) {
    printer.answer.paper = "A5";
    choose(51050);
    ASSERT_EQ(app->printer_setup().paper, "A5");
    printer.accept = false;
    printer.answer.paper = "Letter";
    choose(51050);
    EXPECT_EQ(printer.opened_on.size(), 2u);
    EXPECT_EQ(printer.opened_on.back().paper, "A5");  // the dialog opens on the set-up in use
    EXPECT_EQ(app->printer_setup().paper, "A5");
}

TEST_F(MenuItems, DrawingUpdatesNeedAnOpenScene) {
    const CNode* n = select_first_node();
    app->begin_drawing_update(n);
    EXPECT_TRUE(app->is_drawing_update_in_progress());
    EXPECT_EQ(app->drawing_update_node(), n);
    EXPECT_TRUE(app->end_drawing_update());
    EXPECT_FALSE(app->is_drawing_update_in_progress());
    EXPECT_EQ(app->drawing_update_node(), nullptr);
    // With no scene open nothing happens.
    app->close_scene(app->scene_window_set(), false);
    app->begin_drawing_update(nullptr);
    EXPECT_FALSE(app->is_drawing_update_in_progress());
    EXPECT_FALSE(app->end_drawing_update());
    EXPECT_EQ(app->current_xsheet(), nullptr);
    EXPECT_EQ(app->current_xsheet_window(), nullptr);
}
