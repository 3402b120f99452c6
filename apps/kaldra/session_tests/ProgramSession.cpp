/*
 * Runs the whole program inside the test process and drives it as a user would. Setting up points
 * the home folders at a temporary one and replaces the exit, alert and file dialog hooks before
 * the application object is made; tearing down destroys that object first and then puts the hooks
 * and the environment back. Scene opening and menu commands end in settle(), so a test reads the
 * state after the event loop has run. The window finders start from the scene's window set and
 * give null when a window is absent or of another class.
 */
#include "ProgramSession.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "ChangeManager.h"
#include "InspectorWindow.h"
#include "PropertySheetWidget.h"
#include "QORMessage.h"
#include "SceneController.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QtApplication.h"
#include "QtTestEnv.h"
#include "SampleScene.h"
#include "QtMenuModel.h"
#include "QORLinkedList.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetWindow_WIN32.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "CanvasHostWidget.h"
#include "Column.h"
#include "ColumnView.h"
#include "DopingSubColumn.h"
#include "KeyCell.h"
#include "SubColumn.h"
#include "QORLinkedList.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include <QPoint>
#include "SceneGraphFrame.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"

// A silent 16-bit mono WAV at 8000 samples a second, hence 16000 bytes a second and 2 bytes a
// frame. The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, a RIFF
// size of 236 and a string of 244 bytes.
std::string wav_bytes(int samples) {
    // Least significant byte first whatever the host's order: 8000 (0x1F40) becomes 40 1F 00 00.
    auto u32 = [](std::string& s, unsigned v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>((v >> 8) & 0xff);
    };
    const unsigned data = static_cast<unsigned>(samples) * 2;
    std::string s = "RIFF";
    u32(s, 36 + data);
    s += "WAVEfmt ";
    u32(s, 16);
    u16(s, 1);
    u16(s, 1);
    u32(s, 8000);
    u32(s, 16000);
    u16(s, 2);
    u16(s, 16);
    s += "data";
    u32(s, data);
    s += std::string(data, '\0');
    return s;
}

// The title and types are recorded before the choice is made, so a test can check them for
// scripted and unscripted runs alike.
int ChoosePath::run(QORFileDialog& d) {
    ++runs;
    title = d.windowTitle();
    types = d.file_types();
    // The qualified call goes straight to Qt's own exec, past any override in QORFileDialog.
    if (path.isEmpty()) return d.QFileDialog::exec();  // nothing scripted: the dialog runs as it would
    d.selectFile(path);
    d.accept();
    return d.result();
}

// 0 stands for no scene and no sheet as well as for a sheet without such tracks.
int sound_columns(QORScene* scene) {
    return scene && scene->xsheet() ? static_cast<int>(scene->xsheet()->tracks_of_type(5).size()) : 0;
}

// Searches in column order, then track order within a column; entries that are not a Column are
// passed over. The scene must have a sheet.
DopingSubColumn* first_drawing_track(QORScene& scene) {
    for (SubColumn* c : scene.xsheet()->all_columns())
        if (auto* col = dynamic_cast<Column*>(c))
            for (const QORLinkOb* l = col->tracks().head(); l != nullptr; l = l->next())
                if (auto* d = dynamic_cast<DopingSubColumn*>(static_cast<SubColumn*>(l->object()))) return d;
    return nullptr;
}

void ProgramSession::SetUp() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* v = std::getenv(name);
        // An unset variable is stored as "", so TearDown unsets it again; one that was set but
        // empty ends up unset too.
        saved_env_.emplace_back(name, v ? v : "");
        ::setenv(name, home.path.c_str(), 1);
    }
    // The list is shared by the tests of the process, so codes from an earlier one are dropped
    // here.
    exits.clear();
    saved_exit_ = process_exit();
    // An exit request is only recorded; a real one would end the test process with the remaining
    // tests.
    process_exit() = [](int code) { exits.push_back(code); };
    scoped_ = std::make_unique<ScopedAlertHandler>(&alerts);
    set_file_dialog_runner(&dialogs);
    // Made last, so that start-up already sees the temporary home and the replaced hooks.
    app = std::make_unique<KaldraProgram>(&test_app());
    ASSERT_TRUE(app->init_instance());
}

void ProgramSession::TearDown() {
    // Goes first, while alerts, file dialogs and exits raised by its closing still reach the
    // test's own handlers.
    app.reset();
    set_file_dialog_runner(nullptr);
    scoped_.reset();
    process_exit() = saved_exit_;
    for (const auto& [name, value] : saved_env_) {
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    }
}

// A failed write marks the test as failed but still returns the path.
std::string ProgramSession::sample_copy(const std::string& leaf) {
    const std::string path = home.file(leaf);
    std::string error;
    EXPECT_TRUE(write_sample_scene(path, error)) << error;
    return path;
}

bool ProgramSession::open(const std::string& path) {
    const bool opened = app->open_scene(false, QORString(path.c_str()), false);
    settle();
    return opened;
}

void ProgramSession::choose(int id) {
    app->main_frame()->post_command(id);
    settle();
}

// Selects the first glyph whose node is not the graph's output node, after making the graph window
// the active one. With nothing but the output node it returns null and leaves the selection empty.
CNode* ProgramSession::select_removable_node() {
    auto* view = app->scene_window_set() != nullptr ? dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view()) : nullptr;
    if (view == nullptr || view->window().graph() == nullptr) return nullptr;
    if (view->frame() != nullptr) app->main_frame()->mdi_area()->setActiveSubWindow(view->frame());
    NodeGraphCanvas& canvas = view->window().canvas_view();
    canvas.clear_selection();
    for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != view->window().graph()->output_node()) {
            canvas.select(g);
            return g->node();
        }
    return nullptr;
}

// Compares addresses only and never reads the node, so it can be asked about one that has already
// been deleted.
bool ProgramSession::graph_holds(const CNode* node) const {
    QORScene* scene = app->current_scene();
    if (scene == nullptr || scene->graph() == nullptr) return false;
    ListWalker w(scene->graph()->nodes());
    while (w.next() != nullptr)
        if (static_cast<const CNode*>(w.current()) == node) return true;
    return false;
}

// Unlike select_removable_node(), this may pick the output node and does not activate the graph
// window.
CNode* ProgramSession::select_first_node() {
    SceneWindowSet* set = app->scene_window_set();
    auto* view = set != nullptr ? dynamic_cast<SceneSetGraphWindow*>(set->graph_view()) : nullptr;
    if (view == nullptr) return nullptr;
    NodeGraphCanvas& canvas = view->window().canvas_view();
    canvas.clear_selection();
    for (DisplayGraphic* d = canvas.inq_display_list().first(); d != nullptr; d = d->next())
        if (auto* g = dynamic_cast<NodeGlyph*>(d)) {
            canvas.select(g);
            return g->node();
        }
    return nullptr;
}

// Several passes, because handling one event can post another. Events posted by the idle update
// itself wait for the next call, which is why some callers settle twice.
void ProgramSession::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    app->idle();
}

std::string ProgramSession::menu_text(int id) {
    QtMenuModel& m = app->main_frame()->menu_model();
    // Refreshed first, since item texts can depend on the program's state.
    app->on_update_menu(m);
    for (int menu = 0; menu < m.menu_count(); ++menu)
        for (int pos = 0; pos < m.item_count(menu); ++pos)
            if (m.item_id(menu, pos) == id) return m.item_text(menu, pos);
    return "(none)";
}

// The sign is the enabled state, read after menu_text() has refreshed the menu: a disabled item
// "Undo" gives "-Undo". A missing item gives "(none)" without a sign.
std::string ProgramSession::menu_item(int id) {
    const std::string text = menu_text(id);
    if (text == "(none)") return text;
    return (app->main_frame()->menu_model().is_enabled(id) ? "+" : "-") + text;
}

SceneGraphWindow* ProgramSession::scene_graph_window() const {
    SceneWindowSet* set = app->scene_window_set();
    auto* view = set != nullptr ? dynamic_cast<SceneSetGraphWindow*>(set->graph_view()) : nullptr;
    return view != nullptr ? &view->window() : nullptr;
}

XSheetWindow_WIN32* ProgramSession::sheet_window() const {
    SceneWindowSet* set = app->scene_window_set();
    return set != nullptr ? dynamic_cast<XSheetWindow_WIN32*>(set->xsheet_seam()) : nullptr;
}

DrawingWindow* ProgramSession::drawing_window() const {
    SceneWindowSet* set = app->scene_window_set();
    auto* owner = set != nullptr ? dynamic_cast<DrawingWindowFrame*>(set->drawing_seam()) : nullptr;
    return owner != nullptr ? owner->inq_drawing_window() : nullptr;
}

void ProgramSession::deselect_sheet(XSheetWindow_WIN32& w) {
    w.root_view()->deselect_keys();
    const QORLinkedList& items = w.root_view()->inq_column_selection()->items();
    // Copied before any view is changed, so the walk does not depend on a list that deselecting
    // may alter.
    std::vector<SubColumn*> selected;
    for (QORLinkOb* l = items.head(); l != nullptr; l = l->next()) selected.push_back(static_cast<SubColumn*>(l->object()));
    for (SubColumn* s : selected) SubColumnView::view_of(s)->set_selected(false);
}

// Replaces the whole selection, keys included; an empty list just clears it. Without a sheet
// window nothing happens.
void ProgramSession::select_sheet_columns(const std::vector<SubColumn*>& columns) const {
    XSheetWindow_WIN32* w = sheet_window();
    if (w == nullptr || w->root_view() == nullptr) return;
    deselect_sheet(*w);
    for (SubColumn* c : columns) SubColumnView::view_of(c)->set_selected(true);
}

XSheetWindow_WIN32* ProgramSession::open_sample_sheet() {
    if (!open(sample_copy())) return nullptr;
    settle();
    return sheet_window();
}

bool ProgramSession::show_properties() {
    QMdiSubWindow* f = inspector_window().frame();
    // A frame that is visible in another main frame's area does not count, so the command is
    // chosen then too.
    if (f == nullptr || !f->isVisible() || f->mdiArea() != app->main_frame()->mdi_area()) choose(kOpenProperties);
    // Fetched again, as the command may have made or moved the frame.
    f = inspector_window().frame();
    return f != nullptr && f->isVisible();
}

// can_undo() fills the message with its text, and the key's own message text only has to occur
// somewhere in it.
bool ProgramSession::undo_names(const char* key) {
    QORMessage m(nullptr);
    if (!SceneController::app_change_manager().can_undo(&m) || m.text.c_str() == nullptr) return false;
    return std::string(m.text.c_str()).find(QORMessage(key).text.c_str()) != std::string::npos;
}

// Finds the first track view with at least the given number of keys, looking one level below each
// column and skipping the pinned one. For inbetweened, only the first key is asked, so keys must
// then be at least 1.
SubColumnView* ProgramSession::sheet_keyed_view(int keys, bool inbetweened) const {
    XSheetWindow_WIN32* w = sheet_window();
    XSheetView* root = w != nullptr ? w->root_view() : nullptr;
    if (root == nullptr) return nullptr;
    for (SubColumnView* column : root->children()) {
        auto* c = dynamic_cast<ColumnView*>(column);
        if (c == nullptr || column == root->pinned_column()) continue;
        for (SubColumnView* v : c->children()) {
            SubColumn* s = v->subcolumn();
            if (s == nullptr || s->keys().count() < keys) continue;
            auto* first = static_cast<KeyCell*>(s->keys().head());
            if (!inbetweened || first->allows_interpolation(kKeyInterpolate)) return v;
        }
    }
    return nullptr;
}

// The middle of the frame's row in widget pixels. The canvas counts y upwards and the widget
// downwards: at height 400, a canvas y of 120 becomes 280. The sheet window must be open.
QPoint ProgramSession::sheet_cell_point(SubColumnView* view, int frame) const {
    XSheetWindow_WIN32* w = sheet_window();
    QORRectangle row;
    view->inq_row_rect(row, frame);
    const Vector2 d = w->xsheet_canvas()->world_to_canvas(
        Vector2(0.5 * (row.min_x() + row.max_x()), 0.5 * (row.min_y() + row.max_y())));
    return QPoint(static_cast<int>(d.x), w->frame()->canvas_view()->height() - static_cast<int>(d.y));
}

InspectorPage* ProgramSession::properties_tab(const char* title) {
    InspectorWindow& window = inspector_window();
    auto* sheet = static_cast<QTabWidget*>(window.sheet());
    for (int i = 0; i < window.page_count(); ++i) {
        InspectorPage* page = window.page_at(i);
        // Looked up by widget, so the tab order need not match the page order.
        const int at = sheet->indexOf(page->page_widget());
        if (sheet->tabText(at) != title) continue;
        sheet->setCurrentIndex(at);
        // In front of the other windows, so that clicks reach it.
        QMdiSubWindow* f = window.frame();
        f->mdiArea()->setActiveSubWindow(f);
        f->raise();
        settle();
        // Runs between two settles: the tab change is handled first, then whatever the update
        // posts.
        app->update_all_windows();
        settle();
        return page;
    }
    return nullptr;
}
