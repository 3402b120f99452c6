// The toolkit window that shows a graphic canvas: it keeps the canvas updated
// with its controller's tool and shows that tool's cursor on the canvas.
#pragma once
#include "QORWindow.h"

class GraphicCanvas;
class QORCursor;

// How a graphic window reaches the canvas it shows. The canvas library fills
// these in when it makes a canvas, so this layer needs nothing from above.
struct GraphicCanvasHooks {
    void (*update)(GraphicCanvas& canvas) = nullptr;
    // Null shows the arrow.
    void (*set_cursor)(GraphicCanvas& canvas, const QORCursor* cursor) = nullptr;
};
GraphicCanvasHooks& graphic_canvas_hooks();

class GraphicWindow : public QORWindow {
public:
    // The canvas the window shows, or null.
    virtual GraphicCanvas* canvas() const = 0;

    // The controller refreshes its tool, then the canvas updates.
    void update() override;
    // The precise cross while Caps Lock is on, else the tool's cursor, shown
    // on the canvas; without either, the window's own behaviour.
    void update_cursor() override;
    void mark_edited() { set_edited(true); }

    // The type of the cross shown in precise mode.
    static constexpr int kPreciseCursor = 5;
};
