/*
 * Holds the host pointer and the cursor hooks that all windows share. Until the hooks are set,
 * shared_cursor gives null and apply_window_cursor does nothing.
 */
#include "WindowHost.h"

#include "WindowCursors.h"

WindowHost*& window_host() {
    static WindowHost* host = nullptr;
    return host;
}

WindowCursorHooks& window_cursor_hooks() {
    static WindowCursorHooks hooks;
    return hooks;
}

void apply_window_cursor(WindowPrimitives* window, const QORCursor* cursor) {
    if (window && window_cursor_hooks().set_cursor) window_cursor_hooks().set_cursor(*window, cursor);
}

const QORCursor* shared_cursor(int type) {
    return window_cursor_hooks().cursor_for_type ? window_cursor_hooks().cursor_for_type(type) : nullptr;
}
