// Keeps a canvas's scroll bars in step with its view: the scrollable extent
// is everything the display graphics cover together with the visible area,
// and moving a scroll box moves the view there.
#pragma once
#include "Rectangle.h"
#include "ScrollBarBinder.h"

class GraphicCanvas;

class CanvasScroller : public ScrollBarBinder {
public:
    // Installed with GraphicCanvas::set_scroller, which takes it over.
    CanvasScroller(GraphicCanvas* canvas, QScrollBar* horizontal, QScrollBar* vertical)
        : ScrollBarBinder(horizontal, vertical), canvas_(canvas) {}

    void scroll_to(double fx, double fy) override;
    void scroll_tracking() override;
    void scroll_settled() override;
    // The union of the display graphics' bounds; (0, 0)-(0, 0) without any.
    virtual QORRectangle inq_total_bounds() const;
    // The visible world rectangle, and the total one that always contains it.
    void compute_extent(QORRectangle& visible, QORRectangle& total) const;
    void update_scroll_bars() override;

private:
    GraphicCanvas* canvas_;
};
