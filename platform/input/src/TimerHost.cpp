/*
 * Keeps the process's one host pointer, and owns the Qt host that install_main_frame_timers puts
 * there.
 */
#include "TimerHost.h"

#include "QtTimerHost.h"

#include <memory>

namespace {
TimerHost* g_host = nullptr;
}  // namespace

TimerHost::~TimerHost() = default;

TimerHost* timer_host() { return g_host; }

TimerHost* set_timer_host(TimerHost* host) {
    TimerHost* previous = g_host;
    g_host = host;
    return previous;
}

void install_main_frame_timers(QObject* main_frame) {
    static std::unique_ptr<QtTimerHost> host;
    // The pointer is cleared before the assignment below destroys the old host.
    if (host && timer_host() == host.get()) set_timer_host(nullptr);
    host = std::make_unique<QtTimerHost>(main_frame);
    set_timer_host(host.get());
}
