// The program's application object: the start-up sequence, the print set-up
// command in front of the replay and scene commands, the menu's update
// handlers, the drawing updates and the exit.
#pragma once
#include <memory>

#include "PrintSetupService.h"
#include "ReplaySceneController.h"

class CNode;
class MenuModel;
struct SceneWindow;
class XSheet;
class PreferencesDialog;
class ReplayWindowSeam;

// The start-up work that belongs to other subsystems, in the order the
// application calls it; tests record it.
class KaldraStartupSteps {
public:
    virtual ~KaldraStartupSteps() = default;
    virtual void create_plugin_list() {}
    virtual void register_node_types(bool) {}
    virtual void construct_registrars() {}
    virtual void load_accelerators(const char*) {}
    // An empty text when colour management started.
    virtual QORString start_colour_management(bool) { return QORString(); }
    virtual void finish_colour_management() {}
    virtual void probe_display() {}
};

class KaldraApp : public ReplaySceneController {
public:
    explicit KaldraApp(PlatformApp* platform = current_platform_app(), KaldraStartupSteps* steps = nullptr);
    ~KaldraApp() override;

    // The start-up sequence; false when the main frame could not be made.
    bool init_instance();
    void after_init() override;
    void do_command(int code) override;
    // Page Set-up is offered at all times, read-only scenes included.
    bool command_enabled(int code) override;
    // Ends the process with code 0 once everyone agreed to quit.
    void exit_app();
    // The job worker is stopped and joined before anything is released or
    // flushed: no job may render from a scene while the process ends.
    void quit() override;
    // Made on first use; every call shows it on top.
    void show_preferences() override;
    PreferencesDialog* preferences_dialog() const { return preferences_.get(); }
    // The Undo (Redo) item enabled by the history's answer, its text naming the group.
    void on_update_undo(MenuModel& menu);
    void on_update_redo(MenuModel& menu);
    // Every item of the main frame's menus enabled as command_enabled answers
    // for its code, then Undo and Redo.
    void on_update_menu(MenuModel& menu);
    void before_update_hook() override;
    void on_menu_shown() override;

    // The printer set-up chosen with File > Page Setup (the default until then).
    const PageSetup& printer_setup() const { return printer_setup_; }
    // The set-up-only page dialog; the chosen set-up becomes the printer set-up.
    bool run_page_setup();

    XSheet* current_xsheet() const;
    SceneWindow* current_xsheet_window() const;
    // Node editors bracket a change of a node (null: of every node) with these:
    // the drawing window redraws that node only until the update ends. With no
    // scene open nothing happens; end answers whether a drawing window was there.
    void begin_drawing_update(const CNode* node);
    bool end_drawing_update();
    bool is_drawing_update_in_progress() const { return drawing_update_; }
    const CNode* drawing_update_node() const { return drawing_update_node_; }
    void redraw_drawing_window();
    void reset_drawing_image();
    // The replay window follows the current set.
    void set_current_window_set(SceneWindowSet* set) override;
    // The one replay window, made when asked and a maker is installed; null otherwise.
    ReplayWindowSeam* replay_window(bool create);

protected:
    void show_replay() override;

private:
    KaldraStartupSteps default_steps_;
    PageSetup printer_setup_;
    bool drawing_update_ = false;
    const CNode* drawing_update_node_ = nullptr;
    KaldraStartupSteps* steps_;
    std::unique_ptr<PreferencesDialog> preferences_;
    // Goes before the window sets it listens to.
    std::unique_ptr<ReplayWindowSeam> replay_;
};
