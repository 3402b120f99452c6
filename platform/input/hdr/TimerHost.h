// The platform side of the toolkit's timers: periodic timers on the main
// frame's window, each known by the toolkit's own id, whose expiry calls back
// with that id on the user-interface thread.
#pragma once

class QObject;

using TimerProc = void (*)(int id);

class TimerHost {
public:
    virtual ~TimerHost();
    // Timers run only on a main frame; false until it exists or after it is gone.
    virtual bool has_main_frame() const = 0;
    // (Re)starts timer id with a period of ms milliseconds (0 allowed); each
    // expiry calls proc(id). Returns the platform's timer identifier, 0 on failure.
    virtual int start_timer(int id, int ms, TimerProc proc) = 0;
    virtual void kill_timer(int id) = 0;
};

// The process-wide host; null (no main frame) until one is installed.
TimerHost* timer_host();
// Installs a host (not owned; null for none) and returns the previous one.
TimerHost* set_timer_host(TimerHost* host);

// Called by the main frame once it exists: installs a Qt host whose timers
// live on the frame (they stop when it is destroyed). Kept for the process.
void install_main_frame_timers(QObject* main_frame);
