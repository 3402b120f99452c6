// What the process knows of its surroundings: camera aspect ratios, the recorded
// command line and task name, the login and computer names, the per-user
// preferences folder and whether the program runs with its user interface.
#pragma once
#include "QORString.h"

using CameraType = int;

// Width over height for camera types 1..13 (0, user defined, gives 1.0). Any other
// type reports on the program-error stream and gives 1.0.
double inq_ratio_for_camera(CameraType type);

// Records the process's arguments (copied). (0, null) forgets them.
void set_cmdline_args(int argc, const char* const* argv);
// The last path component of the first argument; "An unnamed task", with a warning
// on standard output, when no arguments were recorded.
QORString cmdline_task_name();

QORString user_name();      // login name of the effective user; "" when unknown
QORString computer_name();  // host name in lower case; "" when unknown
QORString temp_folder();    // the temporary folder (see temp_directory)

// $XDG_CONFIG_HOME/kaldra, or ~/.config/kaldra; "" when no home folder is known.
QORString user_prefs_dir();
// True when the preferences folder exists as a directory or could be made (with
// its missing parents, mode 0755).
bool make_user_prefs_dir();

void set_interactive(bool on);
bool is_interactive();
