// The program: the application object with its main frame, its command table
// and scene commands, opening one scene at start-up.
//
//   kaldra [SCENE_FOLDER] [--screenshot FILE] [--run-ids=<id>,<id>,...]
//
// SCENE_FOLDER is opened as File > Open opens it; without one the bundled
// sample scene is opened, written first into $XDG_DATA_HOME/kaldra (by default
// ~/.local/share/kaldra) when it is not there. --screenshot saves the main
// window as a PNG file after the first idle update and quits; such a run is
// unattended, so alerts go to standard error instead of dialogs.
// --run-ids posts those menu or accelerator identifiers once the frame is up
// and the scene is open, as if chosen (for scripted runs and the program's own
// tests).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QPixmap>

#include "AlertHandler.h"
#include "AlertPanel.h"
#include "FileUtils.h"
#include "InfoWindow.h"
#include "KaldraApp.h"
#include "LostFileReplacer.h"
#include "ProcessEnv.h"
#include "QORFrameWin.h"
#include "QtApplication.h"
#include "RenderCommand.h"
#include "SampleScene.h"
#include "ScreenInfo.h"

namespace {

const char kUsage[] = "usage: kaldra [SCENE_FOLDER] [--screenshot FILE] [--run-ids=ID,...]\n";

struct ProgramOptions {
    std::string scene;
    std::string screenshot;
    std::string run_ids;
};

// False with a message on standard error for a switch it does not know, a
// missing file name or a second scene.
bool parse_options(int argc, char** argv, ProgramOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--run-ids=", 0) == 0) {
            options.run_ids = arg.substr(10);
        } else if (arg == "--screenshot") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::cerr << "kaldra: --screenshot needs a file name\n" << kUsage;
                return false;
            }
            // Absolute: reading a scene changes the working folder.
            const std::string file = argv[++i];
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
            options.screenshot = ec ? file : absolute.string();
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "kaldra: unknown option " << arg << "\n" << kUsage;
            return false;
        } else if (!options.scene.empty()) {
            std::cerr << "kaldra: one scene folder at a time\n" << kUsage;
            return false;
        } else {
            options.scene = arg;
        }
    }
    return true;
}

// $XDG_DATA_HOME/kaldra, or ~/.local/share/kaldra; "" without a home folder.
std::string user_data_dir() {
    const char* env = std::getenv("XDG_DATA_HOME");
    if (env && env[0] == '/') return std::string(env) + "/kaldra";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/kaldra";
    return "";
}

// The bundled sample scene, written when missing; "" with the reason on
// standard error when it cannot be.
std::string sample_scene_path() {
    const std::string dir = user_data_dir();
    if (dir.empty()) {
        std::cerr << "kaldra: no home folder for the sample scene\n";
        return "";
    }
    const std::string scene = dir + "/sample.scene";
    if (is_directory(QORString(scene.c_str()))) return scene;
    std::string error;
    if (make_directory_path(QORString(dir.c_str()), 0755) != 0 || !write_sample_scene(scene, error)) {
        std::cerr << "kaldra: the sample scene could not be written to " << scene
                  << (error.empty() ? "" : ": ") << error << "\n";
        return "";
    }
    return scene;
}

// The node families scenes are made of, as the render command has them; the
// display probe needs the real screen.
class ProgramSteps : public KaldraStartupSteps {
public:
    QORApp* app = nullptr;
    void register_node_types(bool) override { render_command_start_up(); }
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

    // Opens the scene from the event loop, once the frame is up, then posts
    // the commands so that they act on it; the screenshot waits for the idle
    // update after them.
    void open_at_start(const std::string& path, const std::string& screenshot, const std::vector<int>& commands) {
        screenshot_ = screenshot;
        post_to_ui([this, path, commands] {
            if (!path.empty()) {
                set_wait_cursor(true);
                open_scene(false, QORString(path.c_str()), true);
                set_wait_cursor(false);
            }
            for (int id : commands) main_frame()->post_command(id);
            // Queued behind the commands on the frame (posted functions would run first).
            QMetaObject::invokeMethod(main_frame(), [this] { opened_ = true; }, Qt::QueuedConnection);
        });
    }

    void idle() override {
        KaldraApp::idle();
        if (!opened_ || screenshot_.empty() || shot_taken_) return;
        shot_taken_ = true;
        const bool saved = main_frame() && main_frame()->grab().save(QString::fromStdString(screenshot_), "PNG");
        if (!saved) {
            std::cerr << "kaldra: the screenshot could not be written to " << screenshot_ << "\n";
            std::cerr.flush();
            process_exit()(1);
            return;
        }
        exit_app();
        post_quit();  // someone kept the program from quitting: end the loop anyway
    }

private:
    std::string screenshot_;
    bool opened_ = false;
    bool shot_taken_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    set_cmdline_args(argc, argv);
    QtApplication qt(argc, argv);  // takes Qt's own switches out of argv
    ProgramOptions options;
    if (!parse_options(argc, argv, options)) return 2;
    ProgramSteps steps;
    KaldraProgram app(&qt, &steps);
    steps.app = &app;
    // Alerts come up as dialogs, and lost files are asked for, from here on;
    // a screenshot run asks nobody.
    static UnattendedAlertHandler unattended(std::cerr);
    if (options.screenshot.empty()) {
        install_alert_panel_handler();
        install_lost_file_replacer();
    } else {
        current_alert_handler() = &unattended;
    }
    if (!app.init_instance()) return 1;
    const std::string scene = options.scene.empty() ? sample_scene_path() : options.scene;
    std::vector<int> commands;
    std::istringstream ids(options.run_ids);
    for (std::string id; std::getline(ids, id, ',');)
        if (!id.empty()) commands.push_back(std::atoi(id.c_str()));
    app.open_at_start(scene, options.screenshot, commands);
    return app.run();
}
