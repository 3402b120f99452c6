/*
 * Refreshes a window that holds a canvas and chooses the cursor shown on that canvas. Both go to
 * the canvas through the hook table, and a hook that is not set is skipped. The precise cross
 * comes before the current tool's cursor; with neither, the base class sets the platform window's
 * cursor.
 */
#include "GraphicWindow.h"

#include "ControllerTool.h"
#include "ProgramError.h"
#include "ToolController.h"
#include "WindowCursors.h"

namespace {
constexpr const char* kSource = "\\ui\\chilib\\windows\\src\\GraphicWindow";
}  // namespace

GraphicCanvasHooks& graphic_canvas_hooks() {
    static GraphicCanvasHooks hooks;
    return hooks;
}

void GraphicWindow::update() {
    QORWindow::update();
    GraphicCanvas* c = canvas();
    if (c && graphic_canvas_hooks().update) graphic_canvas_hooks().update(*c);
}

void GraphicWindow::update_cursor() {
    const QORCursor* cursor = nullptr;
    if (precise_cursor) {
        cursor = shared_cursor(kPreciseCursor);
    } else {
        const ControllerTool* tool = controller() ? controller()->tool() : nullptr;
        if (tool) cursor = tool->inq_cursor();
    }
    // Also null with the precise cursor on, as long as shared_cursor has no hook to ask.
    if (!cursor) {
        QORWindow::update_cursor();
        return;
    }
    GraphicCanvas* c = canvas();
    if (!c) {
        program_error_stream(kSource, __LINE__) << "No Graphic Canvas for toolkit : Change Cursor\n";
        return;
    }
    if (graphic_canvas_hooks().set_cursor) graphic_canvas_hooks().set_cursor(*c, cursor);
}
