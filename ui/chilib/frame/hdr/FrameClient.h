// What the main frame asks of the application: mapping and running command
// codes, the quit question and the quit itself, activation changes, and the
// updates-pending flag.
#pragma once

class FrameClient {
public:
    virtual ~FrameClient() = default;
    virtual int command_code_for_id(int id) const = 0;
    virtual void do_command(int code) = 0;
    // Whether the command object of a code (if any) is enabled.
    virtual bool command_enabled(int code) = 0;
    virtual bool may_quit() = 0;
    virtual void quit() = 0;
    virtual void set_updates_pending(bool on) = 0;
    virtual void on_activate_app(bool active) = 0;
    // A menu of the frame is about to open: its items' states are brought up to date.
    virtual void on_menu_shown() {}
};

// How the process ends after a quit: flush every stream, then exit at once.
// Tests replace the exit.
void flush_all_streams();
using ProcessExit = void (*)(int code);
ProcessExit& process_exit();
