#include "KaldraApp.h"

#include "AlertHandler.h"
#include "FrameClient.h"
#include "KaldraCommands.h"
#include "QORMessage.h"
#include "Settings.h"
#include "StartupListeners.h"

KaldraApp::KaldraApp(PlatformApp* platform, KaldraStartupSteps* steps)
    : SceneController(platform), steps_(steps ? steps : &default_steps_) {}

KaldraApp::~KaldraApp() = default;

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
    const QORString error = steps_->start_colour_management(true);
    if (error.c_str()[0]) alert(QORMessage("kaldraapp/CMSFailed", error));
    steps_->finish_colour_management();
    SceneController::after_init();
}

void KaldraApp::do_command(int code) {
    switch (code) {
    case 107: exit_app(); return;
    case 124: return;  // print set-up: no printing on this platform yet
    case 207: return;  // replay: the replay window is not built yet
    default: SceneController::do_command(code); return;
    }
}

void KaldraApp::exit_app() {
    if (!may_quit()) return;
    set_updates_pending(false);
    quit();
    flush_all_streams();
    process_exit()(0);
}
