// A rectangle dragged out with the pointer from the press point; its result
// is set when the drag ends. The tool that drags it owns it.
#pragma once
#include "QORColour.h"
#include "Rectangle.h"
#include "Vector.h"

class GraphicCanvasPainter;
class GraphicEvent;

class RubberBand {
public:
    RubberBand();
    virtual ~RubberBand();
    virtual void start(const GraphicEvent& e);
    virtual void drag(const GraphicEvent& e);
    // Never empty, even at zero size.
    virtual void finish(const GraphicEvent& e);

    // Strokes the dragged rectangle in the band's colour.
    void draw(GraphicCanvasPainter& painter) const;

    const BoundRect& result() const { return result_; }
    const QORRectangle& rectangle() const { return rectangle_; }
    const Vector2& anchor() const { return anchor_; }
    const QORColour& colour() const { return colour_; }
    void set_colour(const QORColour& c) { colour_ = c; }

private:
    QORRectangle spanned(const GraphicEvent& e) const;

    BoundRect result_;
    QORRectangle rectangle_;
    QORColour colour_;
    Vector2 anchor_;
};
