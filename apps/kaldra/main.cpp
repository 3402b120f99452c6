// The program: the application object with its main frame, its command table
// and scene commands.
//
// --run-ids=<id>,<id>,... posts those menu or accelerator identifiers once the
// frame is up, as if chosen (for scripted runs and the program's own tests).
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "AlertPanel.h"
#include "InfoWindow.h"
#include "KaldraApp.h"
#include "LostFileReplacer.h"
#include "ProcessEnv.h"
#include "QORFrameWin.h"
#include "QtApplication.h"
#include "ScreenInfo.h"

namespace {

// The display probe needs the real screen.
class ProgramSteps : public KaldraStartupSteps {
public:
    QORApp* app = nullptr;
    void probe_display() override {
        if (app) app->probe_display(qt_screen_info());
    }
};

class KaldraProgram : public KaldraApp {
public:
    using KaldraApp::KaldraApp;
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
    ProgramSteps steps;
    KaldraProgram app(&qt, &steps);
    steps.app = &app;
    // Alerts come up as dialogs, and lost files are asked for, from here on.
    install_alert_panel_handler();
    install_lost_file_replacer();
    if (!app.init_instance()) return 1;
    std::istringstream ids(run_ids);
    for (std::string id; std::getline(ids, id, ',');)
        if (!id.empty()) app.main_frame()->post_command(std::atoi(id.c_str()));
    return app.run();
}
