// The rubber box the glyph zoom tools drag on a glyph window: it repaints
// the area it sweeps through its host and leaves the finished box as result.
// Points and boxes are in the host's canvas coordinates.
#pragma once
#include "Rectangle.h"
#include "Vector.h"

class GraphicCanvasPainter;
class GraphicEvent;

// The canvas root of the glyph window that shows the box.
class GlyphZoomBoxHost {
public:
    virtual ~GlyphZoomBoxHost() = default;
    virtual bool damage(const QORRectangle& r) = 0;
};

class GlyphZoomBox {
public:
    explicit GlyphZoomBox(GlyphZoomBoxHost* host) : host_(host) {}
    virtual ~GlyphZoomBox() = default;
    void start(const GraphicEvent& e);
    // What the host's repaint of the old and the new box answered.
    bool drag(const GraphicEvent& e);
    void finish(const GraphicEvent& e);
    // Dark grey outline of the current box.
    void draw(GraphicCanvasPainter& painter) const;

    const BoundRect& result() const { return result_; }
    const QORRectangle& box() const { return box_; }

private:
    BoundRect result_;
    Vector2 start_;
    Vector2 current_;
    QORRectangle box_;
    GlyphZoomBoxHost* host_;
};
