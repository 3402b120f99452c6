/*
 * Supplies Qt versions of the periodic timer, the window cursors and the wait cursor to the hooks
 * through which the application base and the windows call them. A hook that is already filled is
 * left alone, so installing twice is harmless and an earlier replacement wins. Attaching is a
 * separate step because it needs the main frame.
 */
#include "ToolkitServices.h"

#include "CommandToolBar.h"
#include "QORApp.h"
#include "QORApp_PBC.h"
#include "QORCursor.h"
#include "QORTimer.h"
#include "WindowPrimitives.h"
#include "TimerHost.h"
#include "WindowCursors.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// The application's one periodic timer (its callback is kept beside it).
struct PeriodicTimer {
    std::function<void()> callback;
    std::unique_ptr<QORTimer> timer;
};

int run_periodic(void* datum) {
    auto* p = static_cast<PeriodicTimer*>(datum);
    if (p->callback) p->callback();
    return 0;
}

void start_periodic(double seconds, std::function<void()> callback) {
    static PeriodicTimer* periodic = new PeriodicTimer;  // lives for the process, as its timer
    periodic->callback = std::move(callback);
    // The timer object is made once; a later call swaps the callback and starts the same timer
    // again.
    if (!periodic->timer) periodic->timer = std::make_unique<QORTimer>(&run_periodic, periodic);
    periodic->timer->start(seconds);
}

void set_window_cursor(WindowPrimitives& window, const QORCursor* cursor) {
    QWidget* widget = window.native_window();
    if (widget == nullptr) return;
    // Shared cursors are never deleted; setting one records the window on it.
    if (cursor != nullptr) {
        const_cast<QORCursor*>(cursor)->set(widget);
    } else {
        widget->unsetCursor();
    }
}

void show_wait_cursor(bool on) {
    if (on) {
        // Each override pushed here needs one restore. QORApp::set_wait_cursor() keeps them paired
        // by calling only on a change.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace

void install_toolkit_services() {
    if (!QORApp_PBC::periodic_timer_starter()) QORApp_PBC::periodic_timer_starter() = &start_periodic;
    WindowCursorHooks& hooks = window_cursor_hooks();
    if (!hooks.cursor_for_type) hooks.cursor_for_type = [](int type) -> const QORCursor* { return cursor_for_type(type); };
    if (!hooks.set_cursor) hooks.set_cursor = &set_window_cursor;
    if (!QORApp::wait_cursor_hook()) QORApp::wait_cursor_hook() = &show_wait_cursor;
}

void attach_toolkit_services(QMainWindow* frame) {
    install_main_frame_timers(frame);
    CommandToolBar::set_main_frame(frame);
}
