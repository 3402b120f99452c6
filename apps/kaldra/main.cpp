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

#include "AlertHandler.h"
#include "AlertPanel.h"
#include "KaldraProgram.h"
#include "LostFileReplacer.h"
#include "ProcessEnv.h"
#include "QtApplication.h"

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

}  // namespace

int main(int argc, char** argv) {
    set_cmdline_args(argc, argv);
    QtApplication qt(argc, argv);  // takes Qt's own switches out of argv
    ProgramOptions options;
    if (!parse_options(argc, argv, options)) return 2;
    KaldraProgram app(&qt);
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
    const std::string scene = options.scene.empty() ? kaldra_sample_scene_path() : options.scene;
    std::vector<int> commands;
    std::istringstream ids(options.run_ids);
    for (std::string id; std::getline(ids, id, ',');)
        if (!id.empty()) commands.push_back(std::atoi(id.c_str()));
    app.open_at_start(scene, options.screenshot, commands);
    return app.run();
}
