/*
 * Keeps the open scenes, each with its set of windows, and carries out the commands that act on
 * them. New and loaded scenes both pass through show_scene(), which adds a set to sets_ and makes
 * it current; most commands then work on current_, which is null when no scene is open.
 * command_enabled() and do_command() use the same codes and the same read-only check, so a new
 * command needs an entry in both. Closing asks about unsaved changes first, then takes down the
 * windows before the scene they show. Production tracking, window layouts and undo are reached
 * through objects shared by the whole application.
 */
#include "SceneController.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeRostrum.h"
#include "Column.h"
#include "EvaluationLock.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "FrameNumberSubColumn.h"
#include "InspectorManager.h"
#include "InspectorWindow.h"
#include "KaldraColourPrefs.h"
#include "LostFileReplacer.h"
#include "LayoutFrame.h"
#include "KaldraCommands.h"
#include "PanelFormWindow.h"
#include "PluginInfoController.h"
#include "NodePanelSeam.h"
#include "NotesSubColumn.h"
#include "ProductionTracker.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "SceneWindowSet.h"
#include "QORFrameWin.h"
#include "WindowLayoutManager.h"
#include "WindowRegistry.h"
#include "XSheet.h"

namespace {

// Makes a node through its class descriptor and adds it to the graph. The result is null if the
// descriptor is of another kind or the node made is not a T, so callers have to check it.
template <class T>
T* make_node(CNodeGraph* graph) {
    unsigned char result = 1;
    auto* d = dynamic_cast<CNodeDescriptor*>(T::descriptor());
    auto* n = d ? dynamic_cast<T*>(d->make_node(graph, &result)) : nullptr;
    if (n) n->add_to_graph(graph);
    return n;
}

Column* named_column(const char* name, SubColumn* sub) {
    // Initialised first: the name lives in the header cell.
    auto* c = new Column;
    c->make_header_cells();
    c->set_name(name);
    sub->make_header_cells();
    sub->set_name(name);
    c->add_sub_column(sub, nullptr);
    return c;
}

// Returns a reference to the pointer, so the same slot serves both installing and reading. It is
// null until a panel is installed.
NodePanelSeam*& node_panel_slot() {
    static NodePanelSeam* panel = nullptr;
    return panel;
}

bool ends_with_scene(const QORString& path) {
    const std::string p = path.c_str();
    // The size has to exceed 6, so a bare ".scene" does not count while "a.scene" does. The
    // comparison is case-sensitive.
    return p.size() > 6 && p.compare(p.size() - 6, 6, ".scene") == 0;
}

}  // namespace

void install_node_panel(NodePanelSeam* panel) { node_panel_slot() = panel; }
NodePanelSeam* installed_node_panel() { return node_panel_slot(); }

SceneController::SceneController(PlatformApp* platform) : QORApp(platform) {
    WindowRegistry::instance().insert(WindowRegistry::kModel, &session_);
    // The restore hook captures this object, so the destructor has to clear the hooks before the
    // object goes.
    WindowLayoutShotbox::set_hooks(
        [](int n) {
            window_layout_manager().store_set(n);
            return true;
        },
        [this](int n) { return restore_layout(n); }, [] { window_layout_manager().save(); });
}

SceneController::~SceneController() {
    WindowLayoutShotbox::set_hooks(nullptr, nullptr, nullptr);
    // The tracker is a static object that lives on, so it must not keep a pointer to this one.
    // Another application's pointer is left alone.
    if (ProductionTracker::instance().application() == this) ProductionTracker::instance().set_application(nullptr);
    // The window was given a raw pointer to the plugin_info_ controller, so it is destroyed while
    // that controller still exists.
    plugin_window_.reset();
    WindowRegistry::instance().remove(&session_);
    for (SceneWindowSet* set : sets_) {
        QORScene* scene = set->scene();
        // The listeners are released and the windows deleted before the scene, so nothing in the
        // set is left with a scene that is gone.
        set->release_listeners();
        delete set;
        delete scene;
    }
    // The one Properties window outlives this application object: it leaves
    // the frame that is about to go, which would otherwise delete it.
    QMdiSubWindow* properties = inspector_window().frame();
    if (main_frame() && properties && properties->mdiArea() == main_frame()->mdi_area()) {
        properties->hide();
        main_frame()->mdi_area()->removeSubWindow(properties);
        properties->setParent(nullptr);
    }
}

void SceneController::reset() {
    // Only the choice of current set is forgotten; sets_ keeps its windows and scenes.
    current_ = nullptr;
    one_set_per_scene_ = true;
}

void SceneController::after_init() {
    QORApp::after_init();
    // Registers this object with the tracker, which needs it to open and close documents.
    ProductionTracker::instance().init(this);
}

QORScene* SceneController::current_scene() const { return current_ ? current_->scene() : nullptr; }

QORScene* SceneController::new_scene_document() {
    // The caller takes over the scene. Once shown, it is freed by close_scene() or by the
    // destructor.
    auto* scene = new QORScene;
    fill_new_xsheet(scene->xsheet());
    fill_new_graph(scene->graph());
    return scene;
}

void SceneController::fill_new_xsheet(XSheet* sheet) {
    if (!sheet) return;
    Column* fr = named_column("FR", new FrameNumberSubColumn);
    sheet->add_column(fr, nullptr);
    sheet->add_column(named_column("Action", new NotesSubColumn), fr);
    // The new columns take the sheet's length.
    sheet->adopt_frame_count(sheet->frame_count());
}

void SceneController::fill_new_graph(CNodeGraph* graph) {
    if (!graph) return;
    // Either node may come back null, so each later step checks the nodes it uses.
    CNodeRostrum* rostrum = make_node<CNodeRostrum>(graph);
    CNodeCamera* camera = make_node<CNodeCamera>(graph);
    if (rostrum) graph->set_output_node(rostrum);
    // The camera is placed two of its own heights from zero on the negative side: a height of 20
    // gives y = -40.
    if (camera) camera->set_position(Vector2(0, -2 * camera->get_height()));
    if (rostrum && camera) graph->connect(camera->output_channel(0), rostrum->input_channel(0), false);
}

// Takes over the scene and gives it a window set. The set is made current before the layout and
// the inspector are touched, since both belong to the scene now shown.
void SceneController::show_scene(QORScene* scene, bool is_new) {
    auto* set = new SceneWindowSet(scene, nullptr);
    sets_.push_back(set);
    set->xsheet_window().to_front();
    set_current_window_set(set);
    // Filling a new scene may count as a change, so the flag is cleared to let an untouched scene
    // close without a question.
    if (is_new) scene->clear_modified();
    set->update_titles();
    // restore_layout(), hooked up in the constructor, falls back to arranging the windows of
    // current_, so the new set has to be current by now.
    KaldraColourPrefs::instance().layout_shotbox().restore(0);
    if (SceneGraphWindow_PBC* graph = set->graph_view()) graph->show_first_view();
    InspectorWindow& inspector = inspector_window(main_frame() ? main_frame()->mdi_area() : nullptr);
    // The pages may still describe the previous scene's nodes, so they are emptied before the new
    // set's manager is marked for a refresh.
    inspector.clear_pages();
    inspector.show_empty();
    inspector.refresh();
    inspector.set_refresh_pending();
    if (set->inspector_manager()) set->inspector_manager()->mark_dirty();
}

bool SceneController::new_scene() {
    set_wait_cursor(true);
    show_scene(new_scene_document(), true);
    set_wait_cursor(false);
    // Called for its side effect of building the node library if that is still due; the window it
    // returns is not needed.
    node_panel();
    return true;
}

std::vector<QORString> SceneController::choose_open_paths(const QORString& title) {
    std::vector<QORString> paths;
    FileRequester requester(title);
    requester.set_file_type(scene_file_type());
    requester.set_multiple(true);
    // Cancelling gives an empty list, which makes open_scenes() do nothing.
    if (!requester.choose_type_list(scene_file_types())) return paths;
    while (requester.next_path()) paths.push_back(requester.current_path());
    return paths;
}

QORString SceneController::choose_save_path(const QORString& current) {
    SaveFileRequester requester("Save Scene As");
    requester.set_file_type(scene_file_type());
    const QORString leaf = current.leaf_name();
    // An unnamed scene is offered as "Untitled.scene". Cancelling returns an empty path, which
    // save_current_scene() takes as a refusal.
    if (!requester.run_single(nullptr, leaf.c_str()[0] ? leaf.c_str() : "Untitled.scene")) return QORString();
    return requester.first_selected_path();
}

void SceneController::open_scenes(bool read_only) {
    const QORString title = read_only ? "Open Scene READ ONLY" : "Open Scene";
    // Each path is opened on its own, so one that fails does not stop those after it.
    for (const QORString& path : choose_open_paths(title)) {
        set_wait_cursor(true);
        open_scene(read_only, path, true);
        node_panel();
        set_wait_cursor(false);
    }
}

bool SceneController::open_scene(bool read_only, const QORString& path, bool tracker_check) {
    // The tracker can refuse the scene before any loading starts. Callers acting on the tracker's
    // own request pass false, so that it is not asked about it again.
    if (tracker_check && !ProductionTracker::instance().check_out(path, kSceneType)) return false;
    // The check asks the user about each lost file; the load owns it.
    QORScene* scene = QORScene::load(read_only, path, make_interactive_file_checker(), 1);
    if (!scene) {
        alert(QORMessage("kaldraapp/FailedToLoad", path.leaf_name()));
        return false;
    }
    show_scene(scene, false);
    return true;
}

bool SceneController::open_path(const QORString& path) {
    open_scene(false, path, true);
    return true;
}

bool SceneController::save_current_scene(bool ask_path) {
    QORScene* scene = current_scene();
    // A read-only scene is refused here even under a new name.
    if (!scene || scene->read_only()) return false;
    QORString path = scene->name();
    // A scene that was never named asks for a path on a plain save too.
    if (ask_path || !path.c_str()[0]) {
        path = choose_save_path(path);
        if (!path.c_str()[0]) return false;
        // Typing "shot1" stores "shot1.scene", while a name that already has the ending is kept.
        if (!ends_with_scene(path)) path = (std::string(path.c_str()) + ".scene").c_str();
    }
    // A failed store keeps the old path and the modified flag.
    if (!scene->store(path)) {
        alert(QORMessage("kaldraapp/FailedToSave", path.leaf_name()));
        return false;
    }
    scene->set_name(path);
    scene->clear_modified();
    current_->update_titles();
    return true;
}

bool SceneController::close_current_scene() { return current_ && close_scene(current_, true); }

bool SceneController::close_scene(SceneWindowSet* set, bool release) {
    if (!set) return false;
    QORScene* scene = set->scene();
    // The question comes before any change, so Cancel leaves the scene and its windows as they
    // were. Read-only scenes close without it.
    if (scene && !scene->read_only() && !may_close_scene(set, "kaldraapp/ClosingScene")) return false;
    // The tracker finds the document by the scene's name, so this has to happen while the scene
    // exists. release is false when the tracker itself asked for the close.
    if (release && scene) ProductionTracker::instance().release(scene->name());
    sets_.erase(std::remove(sets_.begin(), sets_.end(), set), sets_.end());
    set->release_listeners();
    // Noted before the delete, after which the pointer may no longer be used.
    const bool was_current = set == current_;
    delete set;
    if (was_current) {
        // Cleared first so that nothing called while the next window comes forward can reach the
        // deleted set.
        current_ = nullptr;
        SceneWindowSet* next = sets_.empty() ? nullptr : sets_.front();
        if (next) next->xsheet_window().to_front();
        // The first remaining scene becomes current. With none left, null is passed, which also
        // clears the layout group.
        set_current_window_set(next);
    }
    // The scene goes last, after its windows are gone and another set is current.
    delete scene;
    // The listeners run once the list and the current scene are settled, so they see the final
    // state.
    notify_scene_list_listeners();
    return true;
}

bool SceneController::may_close_scene(SceneWindowSet* set, const char* key) {
    // No set, no scene or no changes means there is nothing to ask.
    if (!set || !set->scene() || !set->scene()->is_modified()) return true;
    QORString name = set->scene()->name().leaf_name();
    if (!name.c_str()[0]) name = "Untitled";
    // Only the first choice discards: Escape and closing the box keep the scene.
    return alert_choice3(QORMessage("kaldraapp/DiscardChangesTo", name), QORMessage(key),
                         QORMessage("kaldraapp/DiscardChanges"), QORMessage("base/Cancel")) == 1;
}

void SceneController::set_current_window_set(SceneWindowSet* set) {
    current_ = set;
    // The numbered layouts act on the current scene's windows.
    if (set) window_layout_manager().set_group_instance(SceneWindowSet::kLayoutKind, set->layout_group());
    else window_layout_manager().clear_group_instance(SceneWindowSet::kLayoutKind);
    // The menu depends on the current scene, so a refresh is made due.
    set_updates_pending(true);
}

bool SceneController::new_document(QORFileReference* reference, const char* type) {
    if (!type || std::string(type) != kSceneType) return false;
    const bool made = new_scene();
    QORScene* scene = current_scene();
    if (made && reference && scene) {
        // The reference works both ways: a path it brings names the new scene, and the scene's
        // name, if it has one, is then written back for the caller.
        if (!reference->local_path().is_empty()) scene->set_name(reference->local_path());
        if (!scene->name().is_empty()) reference->set_path(scene->name(), true);
    }
    return made;
}

bool SceneController::open_document(const QORString& path, const char* type) {
    if (!type || std::string(type) != kSceneType) return false;
    // Only an existing file with the scene ending is accepted. The tracker calls this overload,
    // hence the false that skips the check-out.
    if (!ends_with_scene(path) || !file_exists(path.c_str())) return false;
    return open_scene(false, path, false);
}

bool SceneController::open_document(const QORString& path) { return QORApp::open_document(path); }

void SceneController::close_document(const QORString& path, const char* type) {
    if (!type || std::string(type) != kSceneType) return;
    // close_scene() erases the set from sets_, which invalidates this loop's iterator, so the
    // function returns right after the first match.
    for (SceneWindowSet* set : sets_)
        if (set->scene() && set->scene()->name() == path) {
            close_scene(set, false);
            return;
        }
}

void SceneController::notify_scene_list_listeners() {
    // The loop runs over a copy, so a listener may add or remove entries in the list while it is
    // being updated.
    const auto copy = scene_list_listeners_;
    for (QORObject* l : copy) l->update();
}

bool SceneController::may_quit() {
    // The first listener to refuse ends the check, before the user is asked about any scene.
    for (const QuitListener& l : quit_listeners_)
        if (!l("kaldraapp/Quitting")) return false;
    // Unsaved scenes are asked too, so that quitting never drops changes.
    for (SceneWindowSet* set : sets_)
        if (!may_close_scene(set, "kaldraapp/Quitting")) return false;
    return QORApp::may_quit();
}

namespace {

// The codes QORApp handles itself: the about box and the help pages.
bool base_handles(int code) { return code == 51073 || (code >= 51075 && code <= 51078); }

}  // namespace

bool SceneController::command_enabled(int code) {
    QORScene* scene = current_scene();
    // This comes before the switch, so in a read-only scene it also overrides the codes that are
    // otherwise enabled at all times.
    if (scene && scene->read_only() && !read_only_allows(code)) return false;
    SceneWindowSet* ws = current_;
    SceneGraphWindow_PBC* sg = ws ? ws->graph_view() : nullptr;
    switch (code) {
    case 101: case 106: case 107: case 108: case 112: case 202: case 301: case 302: case 760: case 761: return true;
    case 102: case 103: return scene != nullptr;
    case 105: case 110: case 111: return ws != nullptr;
    case 114: case 119: return scene != nullptr && renders_scenes();
    case 203: return sg != nullptr;
    // 727 asks about enabling and 728 about disabling; the item is offered only if at least one
    // selected node would be affected.
    case 727: case 728: return sg != nullptr && sg->selected_nodes_to_enable(code == 727) > 0;
    case 739: return sg != nullptr && sg->collapsed_groups() > 0;
    // The cover-sheet window is still a stand-in that shows nothing.
    case 206: return false;
    case 204: return installed_node_panel() != nullptr;
    case 201: return ws != nullptr && ws->drawing_seam() != nullptr;
    case 205: return ws != nullptr && ws->xsheet_seam() != nullptr;
    default: break;
    }
    // The sheet's own codes and the timing codes 350 to 359 are decided by the sheet window, and
    // are off without one.
    if (is_xsheet_window_code(code) || (code >= 350 && code <= 359))
        return ws != nullptr && ws->xsheet_seam() && ws->xsheet_seam()->command_enabled(code);
    if (code >= 520 && code <= 529) return true;
    // Below this level only the help pages, the about box and registered
    // command objects do anything.
    if (base_handles(code)) return true;
    return find_command(code) != nullptr && QORApp::command_enabled(code);
}

void SceneController::do_command(int code) {
    // The same check as in command_enabled(), so a command that arrives without its menu state
    // being asked still cannot act on a read-only scene.
    if (current_scene() && current_scene()->read_only() && !read_only_allows(code)) return;
    SceneWindowSet* ws = current_;
    switch (code) {
    case 101: open_scenes(false); return;
    case 102: save_current_scene(false); return;
    case 103: save_current_scene(true); return;
    case 105: close_current_scene(); return;
    case 106: new_scene(); return;
    case 108: open_scenes(true); return;
    case 110: if (ws) ws->minimise_windows(); return;
    case 111: if (ws) ws->show_hidden_windows(); return;
    // The two codes share one path; the argument is true for 114 and false for 119.
    case 114: case 119: if (current_scene()) render_current_scene(code == 114); return;
    case 201: show_drawing_window(); return;
    case 203:
        if (!ws) return;
        ws->graph_window().to_front();
        if (ws->graph_view()) ws->graph_view()->to_front();
        return;
    case 205:
        if (!ws) return;
        ws->xsheet_window().to_front();
        if (ws->xsheet_seam()) ws->xsheet_seam()->to_front();
        return;
    case 206: if (ws) ws->cover_sheet_window().to_front(); return;
    case 202: show_properties(); return;
    case 112: show_preferences(); return;
    case 301: undo(); return;
    case 302: redo(); return;
    case 727: case 728: enable_selected_nodes(code == 727); return;
    case 739: ungroup_all(); return;
    case 204: show_node_panel(); return;
    case 760: ProductionTracker::instance().show_status(); return;
    case 761: show_plugin_info(); return;
    default:
        if (is_xsheet_window_code(code)) {
            if (ws && ws->xsheet_seam()) ws->xsheet_seam()->do_command(code);
            return;
        }
        if (code >= 350 && code <= 359) {
            timing_command(code);
            return;
        }
        if (code >= 520 && code <= 529) {
            // 520 restores the default as -1 and the rest their own number, so 523 restores layout
            // 3. The preferences dialog numbers its buttons the same way.
            KaldraColourPrefs::instance().layout_shotbox().restore(code == 520 ? -1 : code - 520);
            return;
        }
        QORApp::do_command(code);
        return;
    }
}

void SceneController::show_drawing_window() {
    if (!current_) return;
    current_->drawing_window().to_front();
    if (current_->drawing_seam()) current_->drawing_seam()->to_front();
}

bool SceneController::enable_selected_nodes(bool enable) {
    SceneGraphWindow_PBC* sg = current_ ? current_->graph_view() : nullptr;
    return sg != nullptr && sg->set_selected_nodes_enabled(enable);
}

void SceneController::ungroup_all() {
    if (SceneGraphWindow_PBC* sg = current_ ? current_->graph_view() : nullptr) sg->ungroup_all();
}

// Turns a timing code into an action for the grid. The action is reset first, so nothing from an
// earlier use is left in it, and a code outside 350 to 359 returns false.
bool SceneController::timing_action(int code, bool column, TimingAction& action) {
    static constexpr int kSteps[] = {1, 2, 3, 4, 8};
    action = TimingAction{};
    switch (code) {
    case 350: action.operation = TimingOperation::kAutoRetime; break;
    case 351: case 352: case 353: case 354: case 355:
        action.operation = TimingOperation::kRetimeOn;
        // The steps are not consecutive: 354 reads index 3 and gives 4, while 355 reads index 4
        // and gives 8.
        action.step = kSteps[code - 351];
        break;
    case 356: action.operation = TimingOperation::kReverse; break;
    case 357: action.operation = TimingOperation::kRandomise; break;
    case 358: action.operation = TimingOperation::kRepeatOnce; break;
    case 359: action.operation = TimingOperation::kRepeatToEnd; break;
    default: return false;
    }
    action.column = column;
    return true;
}

void SceneController::timing_command(int code) {
    XSheetGrid* grid = current_ ? current_->xsheet_grid() : nullptr;
    if (!grid) return;
    TimingAction action;
    SubColumnView* view = grid->selection_sub_column_view();
    // A view whose only selected cell is its header is retimed whole.
    if (view && !grid->has_selected_cells(view)) {
        if (timing_action(code, true, action)) grid->apply_to_column(view, action);
        return;
    }
    // Reached when the view has selected cells, and also when the grid names no single view.
    if (timing_action(code, false, action)) grid->apply_to_selection(action);
}

QORWindow* SceneController::node_panel() {
    NodePanelSeam* panel = installed_node_panel();
    if (!panel) return nullptr;
    // The library is built on the first request that finds it due, so opening scenes and showing
    // the panel can both call this freely.
    if (panel->library_needs_build()) panel->build_library();
    return panel->window();
}

void SceneController::show_node_panel() {
    // A window from node_panel() means a panel is installed, so the pointer can be used without
    // another check.
    if (node_panel()) installed_node_panel()->to_front();
}

void SceneController::show_properties() {
    QMdiArea* area = main_frame() ? main_frame()->mdi_area() : nullptr;
    InspectorWindow& inspector = inspector_window(area);
    if (QMdiSubWindow* f = inspector.frame()) {
        // The window outlives an application object: it joins this one's frame.
        if (area && f->mdiArea() != area) area->addSubWindow(f);
        f->show();
        f->raise();
        inspector.fit();
    }
    // The current scene's manager is asked to fill the pages again, as they may be out of date.
    if (current_ && current_->inspector_manager()) current_->inspector_manager()->mark_dirty();
}

void SceneController::show_plugin_info() {
    if (!plugin_window_) {
        // The controller is made first because the window takes a raw pointer to it. Both are
        // stored only after success; if the window fails, the controller is freed on return and
        // the next call tries again.
        auto controller = std::make_unique<PluginInfoController>();
        PanelFormWindow* w = PluginInfoController::make_window(main_frame() ? main_frame()->mdi_area() : nullptr,
                                                               controller.get());
        if (!w) return;
        plugin_info_ = std::move(controller);
        plugin_window_.reset(w);
    }
    // Closing only hides this window, so later calls bring the same one back.
    if (QMdiSubWindow* f = plugin_window_->frame()) {
        f->show();
        f->raise();
    }
}

ChangeManager& SceneController::app_change_manager() {
    // One manager serves the whole application, so undo and redo steps are shared by the open
    // scenes and not kept per scene.
    static ChangeManager manager(40);
    return manager;
}

bool SceneController::can_undo(QORMessage* message) { return app_change_manager().can_undo(message); }
bool SceneController::can_redo(QORMessage* message) { return app_change_manager().can_redo(message); }

void SceneController::undo() {
    {
        // The hold lasts only for the inner block, so evaluation is released again before the
        // windows are marked as changed.
        EvaluationLockHold hold;
        app_change_manager().undo();
    }
    if (current_) current_->xsheet_window().edited = true;
    // The pages shown read what the step changed.
    if (current_ && current_->inspector_manager()) current_->inspector_manager()->mark_dirty();
}

void SceneController::redo() {
    {
        // As in undo(), the hold ends with the block, before the windows are marked.
        EvaluationLockHold hold;
        app_change_manager().redo();
    }
    if (current_) current_->xsheet_window().edited = true;
    // The pages shown read what the step changed.
    if (current_ && current_->inspector_manager()) current_->inspector_manager()->mark_dirty();
}

bool SceneController::restore_layout(int n) {
    WindowLayoutManager& manager = window_layout_manager();
    // A stored layout is used if there is one; otherwise the current scene's windows get the
    // default arrangement. Without a current scene there is nothing to arrange and the result is
    // false.
    if (manager.recall_set(n)) return true;
    if (!current_) return false;
    const LayoutFrame* frame = manager.frame();
    // With no layout frame the size is taken as zero, so the windows are placed with no extent.
    apply_default_arrangement(*current_, frame ? frame->client_width() : 0.0, frame ? frame->client_height() : 0.0);
    return true;
}

void SceneController::apply_default_arrangement(SceneWindowSet& set, double w, double h) {
    // The sheet takes the right half and the other two share the left. In a frame of 1000 by 800
    // the sheet is 500 by 640 at (500, 0), the graph 500 by 400 at (0, 400) and the drawing 500 by
    // 400 at (0, 0).
    set.xsheet_window().place(0.5 * w, 0.0, 0.5 * w, 0.8 * h);
    set.graph_window().place(0.0, 0.5 * h, 0.5 * w, 0.5 * h);
    set.drawing_window().place(0.0, 0.0, 0.5 * w, 0.5 * h);
}
