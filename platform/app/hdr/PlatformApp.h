// The application object and its event pump, as the toolkit sees them: every
// event dispatched from the event loop is classified and reported before and
// after its dispatch, idle time is reported, and work finished on another
// thread is handed over as a queued event.
#pragma once
#include <functional>

// What an event dispatched from the event loop means for window updates.
enum class PumpEventKind {
    kOther = 0,    // timers, internal events: no update
    kTrigger = 1,  // pointer, key, move, size, a command, handed-over work
    kPaint = 2,    // a paint request
};

// The pump's classification of a QEvent type (an int, so that portable code
// and tests need no Qt header).
PumpEventKind classify_event_type(int qt_event_type);

// The event type of the toolkit's command events (menu and accelerator ids
// posted to the frame), classified as triggers.
int command_event_type();

class PumpListener {
public:
    virtual ~PumpListener() = default;
    // An event taken from the event loop (not one sent from inside another's
    // dispatch), before and after it is dispatched.
    virtual void before_dispatch(PumpEventKind kind) = 0;
    virtual void after_dispatch(PumpEventKind kind) = 0;
    // The event loop is about to wait for events.
    virtual void idle() = 0;
};

class PlatformApp {
public:
    virtual ~PlatformApp() = default;
    // One listener (null for none).
    virtual void set_pump_listener(PumpListener* listener) = 0;
    // Runs the event loop until a quit; returns its exit code.
    virtual int run() = 0;
    virtual void post_quit(int code) = 0;
    virtual void beep() = 0;
    // From any thread: runs fn on the user-interface thread, from a queued
    // event dispatched by the event loop (a trigger for updates).
    virtual void post_to_ui(std::function<void()> fn) = 0;
};

// The process's platform application; null until one is made.
PlatformApp*& current_platform_app();
