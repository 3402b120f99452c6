// How windows and controllers set cursors. The cursor module fills these in;
// until it does, nothing is set (the platform's arrow stays).
#pragma once

class QORCursor;
class WindowPrimitives;

struct WindowCursorHooks {
    // The shared cursor of a type number (4: the precise cross).
    const QORCursor* (*cursor_for_type)(int type) = nullptr;
    // Shows the cursor on the platform window; null means the arrow.
    void (*set_cursor)(WindowPrimitives& window, const QORCursor* cursor) = nullptr;
};

WindowCursorHooks& window_cursor_hooks();
// Through the hooks; nothing when they are not set.
void apply_window_cursor(WindowPrimitives* window, const QORCursor* cursor);
const QORCursor* shared_cursor(int type);
