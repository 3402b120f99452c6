// The program: the application with its main frame. Commands that no module
// serves yet are printed, so that every menu item and accelerator shows that
// it reaches its code.
//
// --run-ids=<id>,<id>,... posts those menu or accelerator identifiers once the
// frame is up, as if chosen (for scripted runs and the program's own tests).
#include <cstring>
#include <iostream>
#include <sstream>

#include "AlertPanel.h"
#include "FrameClient.h"
#include "InfoWindow.h"
#include "LostFileReplacer.h"
#include "ProcessEnv.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QtApplication.h"
#include "ScreenInfo.h"
#include "Settings.h"

namespace {

class KaldraShell : public QORApp {
public:
    using QORApp::QORApp;
    void do_command(int code) override {
        if (code == 107) {  // Exit: the same way as closing the frame
            if (main_frame()) main_frame()->close_request();
            return;
        }
        const bool base_handles = find_command(code) || (code >= 51073 && code <= 51078);
        if (base_handles)
            QORApp::do_command(code);
        else
            std::cout << "command " << code << "\n";
    }
    void show_about(const AboutInfo& about) override {
        static InfoWindow* info = new InfoWindow;
        info->set_name_line(QString::fromUtf8(about.app_name.c_str()));
        info->set_version_line(QString::fromUtf8(about.product.c_str()));
        info->set_date_line(QString::fromUtf8(about.build.c_str()));
        info->run();
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string run_ids;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--run-ids=", 10) == 0) run_ids = argv[i] + 10;
    set_cmdline_args(argc, argv);
    QtApplication qt(argc, argv);
    QORApp_PBC::set_app_name("Kaldra");
    set_task_name("Kaldra");
    KaldraShell app(&qt);
    // Alerts come up as dialogs, and lost files are asked for, from here on.
    install_alert_panel_handler();
    install_lost_file_replacer();
    if (!app.create_main_frame("IDR_KALDRA_MENU")) return 1;
    app.finish_start_up();
    app.after_init();
    app.probe_display(qt_screen_info());
    std::istringstream ids(run_ids);
    for (std::string id; std::getline(ids, id, ',');)
        if (!id.empty()) app.main_frame()->post_command(std::atoi(id.c_str()));
    return app.run();
}
