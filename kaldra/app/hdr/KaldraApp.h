// The program's application object: the start-up sequence, the replay and
// print set-up commands in front of the scene commands, and the exit.
#pragma once
#include <memory>

#include "SceneController.h"

class MenuModel;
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

class KaldraApp : public SceneController {
public:
    explicit KaldraApp(PlatformApp* platform = current_platform_app(), KaldraStartupSteps* steps = nullptr);
    ~KaldraApp() override;

    // The start-up sequence; false when the main frame could not be made.
    bool init_instance();
    void after_init() override;
    void do_command(int code) override;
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
    void before_update_hook() override;
    // The replay window follows the current set.
    void set_current_window_set(SceneWindowSet* set) override;
    // The one replay window, made when asked and a maker is installed; null otherwise.
    ReplayWindowSeam* replay_window(bool create);

private:
    KaldraStartupSteps default_steps_;
    KaldraStartupSteps* steps_;
    std::unique_ptr<PreferencesDialog> preferences_;
    // Goes before the window sets it listens to.
    std::unique_ptr<ReplayWindowSeam> replay_;
};
