/*
 * Answers questions about the running process and its surroundings: task name, user, host,
 * temporary and preference folders, and whether it is interactive. The task name comes from
 * arguments that set_cmdline_args must have stored first, under a lock shared by both. The
 * preference folder is worked out afresh on each call from the environment, then the password
 * database, and make_user_prefs_dir creates what user_prefs_dir names. A separate table maps
 * camera types to ratios.
 */
#include "ProcessEnv.h"

#include "FileUtils.h"
#include "ProgramError.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct CommandLine {
    std::mutex lock;
    std::vector<std::string> args;
};

// Built on first use, so it is ready even when called while other static objects are being
// initialised.
CommandLine& command_line() {
    static CommandLine c;
    return c;
}

std::atomic<bool> interactive_flag{false};

// The home folder of the effective user: $HOME when absolute, else the password
// database's entry.
std::string home_folder() {
    const char* env = std::getenv("HOME");
    if (env != nullptr && env[0] == '/') {
        return env;
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    // The strings in pw point into this buffer, so they must be copied out before it goes. An
    // entry too large for it makes the call fail, which ends in an empty result.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

double inq_ratio_for_camera(CameraType type) {
    switch (type) {
        case 0: return 1.0;
        // The operands are doubles on purpose; 48 / 35 in integers would give 1.
        case 1: return 48.0 / 35.0;
        case 2: return 4.0 / 3.0;
        case 3: return 16.0 / 9.0;
        case 4: return 1.66;
        case 5: return 1.85;
        case 6:
        case 7:
        case 8: return 2.2;
        case 9: return 2.4;
        case 10: return 2.55;
        case 11: return 2.65;
        case 12: return 2.76;
        case 13: return 2.77;
        // An unknown type is reported, yet still yields a usable ratio of 1.0.
        default:
            program_error_stream("\\qorlib\\misc\\src\\production_standards", 60)
                << "Unrecognised CameraType in inq_ratio_for_camera\n";
            return 1.0;
    }
}

// Replaces any earlier arguments with copies, so argv need not outlive the call. No arguments
// leaves the list empty, which cmdline_task_name treats as never set.
void set_cmdline_args(int argc, const char* const* argv) {
    CommandLine& c = command_line();
    std::lock_guard<std::mutex> g(c.lock);
    c.args.clear();
    if (argc <= 0 || argv == nullptr) {
        return;
    }
    for (int i = 0; i < argc; ++i) {
        c.args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
}

QORString cmdline_task_name() {
    {
        CommandLine& c = command_line();
        std::lock_guard<std::mutex> g(c.lock);
        if (!c.args.empty()) {
            const std::string& first = c.args.front();
            // Either separator ends the folder part, so "/usr/bin/render" and "bin\render" both
            // give "render".
            std::string::size_type p = first.find_last_of("\\/");
            return QORString(p == std::string::npos ? first.c_str() : first.c_str() + p + 1);
        }
    }
    std::fputs("You forgot to call set_cmdline_args(argc, argv)!\n", stdout);
    return QORString("An unnamed task");
}

QORString user_name() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr) {
        return QORString("");
    }
    return QORString(found->pw_name);
}

QORString computer_name() {
    // Zero-filled and passed one byte short, so the name stays terminated even if it is cut off.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) {
        return QORString("");
    }
    QORString name(buffer);
    name.to_lower();
    return name;
}

QORString temp_folder() { return QORString(temp_directory()); }

QORString user_prefs_dir() {
    std::string base;
    const char* env = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as with HOME, so the result does not depend on the current
    // folder.
    if (env != nullptr && env[0] == '/') {
        base = env;
    } else {
        std::string home = home_folder();
        if (home.empty()) {
            return QORString("");
        }
        base = home + "/.config";
    }
    QORString dir(base.c_str());
    dir.add_path_component("kaldra");
    return dir;
}

bool make_user_prefs_dir() {
    const QORString dir = user_prefs_dir();
    if (dir.is_empty()) {
        return false;
    }
    if (is_directory(dir)) {
        return true;
    }
    // The folder is checked again after creation, so success means that it is really there. The
    // mode is still subject to the process umask.
    return make_directory_path(dir, 0755) == 0 && is_directory(dir);
}

void set_interactive(bool on) { interactive_flag.store(on); }

bool is_interactive() { return interactive_flag.load(); }
