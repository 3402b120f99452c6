// Connects the application base to the toolkit's timers, cursors and command
// toolbars, which sit beside the window classes rather than under them.
#pragma once

class QMainWindow;

// Once per process: the periodic timer, window cursors and the wait cursor.
void install_toolkit_services();
// The main frame exists: timers run on it and toolbars dock in it.
void attach_toolkit_services(QMainWindow* frame);
