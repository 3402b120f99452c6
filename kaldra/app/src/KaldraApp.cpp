/*
 * Ties the scene controller to the running program: it starts the application up, refreshes the
 * menu and keeps the preferences dialog and the replay window. A menu refresh walks the command
 * table and asks command_enabled() about each code, while a chosen command comes in through
 * do_command(), which takes the exit and page setup codes itself and hands the rest to
 * ReplaySceneController. Start-up work goes through a steps object, either the caller's or the
 * built-in default. The maker of the replay window sits in a static slot, which has to be filled
 * before replay_window() can create one.
 */
#include "KaldraApp.h"

#include "AlertHandler.h"
#include "CNode.h"
#include "DrawingWindowSeam.h"
#include "FrameClient.h"
#include "JobQueue.h"
#include "KaldraColourPrefs.h"
#include "KaldraCommands.h"
#include "MenuModel.h"
#include "PreferencesDialog.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "ReplayWindowSeam.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "StartupListeners.h"
#include "XSheet.h"

namespace {
ReplayWindowMaker& installed_replay_maker() {
    static ReplayWindowMaker maker = nullptr;
    return maker;
}
}  // namespace

void set_replay_window_maker(ReplayWindowMaker maker) { installed_replay_maker() = maker; }
ReplayWindowMaker replay_window_maker() { return installed_replay_maker(); }

// A steps object passed in is pointed to, not copied, so it has to outlive the application; null
// selects default_steps_.
KaldraApp::KaldraApp(PlatformApp* platform, KaldraStartupSteps* steps)
    : ReplaySceneController(platform), steps_(steps ? steps : &default_steps_) {}

KaldraApp::~KaldraApp() = default;

namespace {
constexpr int kUndoItem = 57643;
constexpr int kRedoItem = 57644;

void update_item(MenuModel& menu, int id, const char* key, bool (SceneController::*ask)(QORMessage*),
                 SceneController& app) {
    // The message goes to the query by pointer, so its text is read for the item's label only
    // after the query has returned.
    QORMessage text(key);
    menu.set_enabled(id, (app.*ask)(&text));
    menu.rename_item(id, text.text.c_str() ? text.text.c_str() : "");
}
}  // namespace

void KaldraApp::on_update_undo(MenuModel& menu) {
    update_item(menu, kUndoItem, "base/NTMenuUndo", &SceneController::can_undo, *this);
}

void KaldraApp::on_update_redo(MenuModel& menu) {
    update_item(menu, kRedoItem, "base/NTMenuRedo", &SceneController::can_redo, *this);
}

void KaldraApp::on_update_menu(MenuModel& menu) {
    // Each menu identifier; the dynamic items keep their own refresh. One
    // without a code (Cut, Print...) is the current window's to take.
    QORFrameWin* frame = main_frame();
    // A pair whose identifier is -1 ends the table, and a null table leaves the loop at once.
    for (const CommandIdTable::Pair* p = command_table().pairs(); p && p->first != -1; ++p) {
        const int id = p->first, code = p->second;
        if (id >= 56000 && id <= 56999) continue;
        menu.set_enabled(id, code == -1 ? frame != nullptr && frame->child_takes_command(id) : command_enabled(code));
    }
    // These run after the loop, so their state and text win if the table also lists the two items.
    on_update_undo(menu);
    on_update_redo(menu);
}

void KaldraApp::before_update_hook() {
    if (main_frame()) on_update_menu(main_frame()->menu_model());
}

// A selection made since the last update changes what the Scene menu offers.
void KaldraApp::on_menu_shown() { before_update_hook(); }

bool KaldraApp::run_page_setup() {
    // The service edits a copy, so a cancelled dialog leaves printer_setup_ as it was.
    PageSetup chosen = printer_setup_;
    if (!print_setup_service().run_page_setup(chosen)) return false;
    printer_setup_ = chosen;
    return true;
}

XSheet* KaldraApp::current_xsheet() const { return current_scene() ? current_scene()->xsheet() : nullptr; }

SceneWindow* KaldraApp::current_xsheet_window() const {
    return scene_window_set() ? &scene_window_set()->xsheet_window() : nullptr;
}

void KaldraApp::begin_drawing_update(const CNode* node) {
    if (!scene_window_set()) return;
    drawing_update_node_ = node;
    drawing_update_ = true;
    // With no node given, the window is told serial -1.
    if (DrawingWindowSeam* seam = scene_window_set()->drawing_seam()) seam->begin_partial_update(node ? node->serial() : -1);
    redraw_drawing_window();
}

bool KaldraApp::end_drawing_update() {
    if (!scene_window_set()) return false;
    // The node is forgotten first, but drawing_update_ stays set across the redraw call and drops
    // just before the window is told.
    drawing_update_node_ = nullptr;
    redraw_drawing_window();
    drawing_update_ = false;
    // Told once the update is over, so that the window's final render is not a preview.
    if (DrawingWindowSeam* seam = scene_window_set()->drawing_seam()) seam->end_partial_update();
    return true;
}

// The drawing window is still a stand-in with no image to redraw or rebuild.
void KaldraApp::redraw_drawing_window() {}
void KaldraApp::reset_drawing_image() {}

void KaldraApp::show_preferences() {
    // Built on first use and then kept: closing the dialog only hides it, so later calls show the
    // same object with its settings.
    if (!preferences_) preferences_ = std::make_unique<PreferencesDialog>(KaldraColourPrefs::instance());
    preferences_->show();
    preferences_->raise();
}

// The order matters: the frame comes first because the later steps may need it, the state is reset
// before updates are made pending, and after_init() follows the registrations. A failed frame does
// not stop the sequence; it skips the accelerators and is reported by the false result.
bool KaldraApp::init_instance() {
    QORApp_PBC::set_app_name("Kaldra");
    set_task_name("Kaldra");
    const bool framed = create_main_frame("IDR_KALDRA_MENU");
    // The program's table goes first so that its pairs win over the menu's.
    merge_command_table(kaldra_command_pairs());
    reset();
    finish_start_up();  // updates pending, the dynamic-menu insertion points
    steps_->create_plugin_list();
    steps_->register_node_types(true);
    steps_->construct_registrars();
    notify_startup_listeners();
    if (framed) steps_->load_accelerators("IDR_KALDRA_ACCELERATOR");
    after_init();
    steps_->probe_display();
    return framed;
}

void KaldraApp::after_init() {
    // An empty string means success. finish_colour_management() runs after a failure too, since
    // the alert does not end the start-up.
    const QORString error = steps_->start_colour_management(true);
    if (error.c_str()[0]) alert(QORMessage("kaldraapp/CMSFailed", error));
    steps_->finish_colour_management();
    ReplaySceneController::after_init();
}

void KaldraApp::do_command(int code) {
    // These two codes are taken before the base class sees them, so its read-only check does not
    // apply to them.
    switch (code) {
    case 107: exit_app(); return;
    case 124: run_page_setup(); return;
    default: ReplaySceneController::do_command(code); return;
    }
}

bool KaldraApp::command_enabled(int code) { return code == 124 || ReplaySceneController::command_enabled(code); }

void KaldraApp::show_replay() {
    // The current window set is dereferenced here, so one has to exist; the replay command checks
    // for a current scene before it calls this.
    if (ReplayWindowSeam* replay = replay_window(true)) replay->show(*scene_window_set());
}

ReplayWindowSeam* KaldraApp::replay_window(bool create) {
    // With create false this only reports an existing window. The result is null when none exists
    // and no maker is installed.
    if (!replay_ && create && replay_window_maker() != nullptr) replay_.reset(replay_window_maker()(*this));
    return replay_.get();
}

void KaldraApp::set_current_window_set(SceneWindowSet* set) {
    // The base switches first, so the replay window hears of the change once the new set is
    // current. The set is null after the last scene closes.
    ReplaySceneController::set_current_window_set(set);
    if (replay_) replay_->scene_changed(set);
}

void KaldraApp::quit() {
    JobQueue::instance().shut_down();
    ReplaySceneController::quit();
}

void KaldraApp::exit_app() {
    // A refusal returns before anything is changed. After it, updates are turned off before quit()
    // shuts down the job queue, and the streams are flushed while the process still runs.
    if (!may_quit()) return;
    set_updates_pending(false);
    quit();
    flush_all_streams();
    process_exit()(0);
}
