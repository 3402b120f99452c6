// The platform binding of a window canvas: owns the real drawing surface,
// hands out the painter, and puts finished rectangles on the screen.
#pragma once
#include "Rectangle.h"

class BoundRect;
class GraphicCanvas;
class GraphicCanvasPainter;
class QPainter;

class GraphicCanvasDelegate {
public:
    explicit GraphicCanvasDelegate(GraphicCanvas* canvas) : canvas_(canvas) {}
    GraphicCanvasDelegate(const GraphicCanvasDelegate&) = delete;
    GraphicCanvasDelegate& operator=(const GraphicCanvasDelegate&) = delete;

    // The device size changed: set the mapping up again.
    virtual void resized() = 0;
    virtual void hook() {}
    virtual ~GraphicCanvasDelegate() = default;
    // Prepares the surface for a redraw; false when nothing can be drawn now.
    virtual bool is_ready() = 0;
    // Makes what was drawn in the device rectangle visible.
    virtual void show_rect(const QORRectangle& device) = 0;
    // Starts (on) or ends transient drawing on the overlay; a given,
    // non-empty area limits what is prepared.
    virtual void set_drawing(bool on, const BoundRect* area) = 0;
    virtual void clear() {}
    virtual void before_show(const QORRectangle&) {}
    virtual void set_device_rect(const QORRectangle&) {}
    // Made on first request and owned by the delegate.
    virtual GraphicCanvasPainter* inq_painter(bool printing) = 0;
    // The painter open on the current surface, or null.
    virtual QPainter* inq_dc() = 0;

    GraphicCanvas* canvas() const { return canvas_; }

private:
    GraphicCanvas* canvas_;
};
