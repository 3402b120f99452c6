// Starting another program as a child process and waiting for it. The program
// gets an argument vector of its own; no shell ever reads a command line.
#pragma once
#include "QORString.h"

// Starts program without waiting, searching the PATH when its name has no
// folder. argv is a null-terminated array whose first element names the
// program; when null, the program name alone is passed. The first two
// arguments are ignored. Returns the process handle, or -1 when the program
// could not be started (callers treat any value of 0 or less as failure).
int spawn_program(int mode, int flags, const QORString& program, const char* const* argv);

// Waits until the child ends and stores its exit status (128 + the signal
// number when a signal ended it). Returns the handle, or -1 when it is not a
// child process that can be waited for.
int wait_for_program(int& exit_status, int handle);
