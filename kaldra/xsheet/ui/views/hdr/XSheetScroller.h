// The controller of an exposure-sheet window's two scroll bars: vertical
// scrolling picks the first frame shown, horizontal scrolling moves the view
// origin with the first column pinned; a sideways scroll that brings a column
// into view waits for the next canvas update.
#pragma once
#include "Rectangle.h"
#include "ScrollBarBinder.h"

class XSheetCanvas;

class XSheetScroller : public ScrollBarBinder {
public:
    // Either bar may be null.
    XSheetScroller(XSheetCanvas* canvas, QScrollBar* horizontal, QScrollBar* vertical);

    // The bars moved: fractions, -1 for a bar that did not move.
    virtual void scrolled(double h, double v);
    void scroll_to(double fx, double fy) override { scrolled(fx, fy); }
    void scroll_tracking() override {}
    void scroll_settled() override {}

    void set_vertical(double x);
    void set_horizontal(double x);
    void scroll_to_show(const QORRectangle& r);
    void canvas_resized();
    // 0 shows the top of the sheet (or its left edge).
    void update_vertical_bar(double x);
    void update_horizontal_bar(double x);

    bool pending() const { return pending_; }
    double pending_fraction() const { return pending_fraction_; }
    double horizontal() const { return horizontal_; }
    double vertical() const { return vertical_; }
    // The last fractions given to the bars, for tests.
    double vertical_bar() const { return vertical_bar_; }
    double horizontal_bar() const { return horizontal_bar_; }

private:
    XSheetCanvas* canvas_;
    double pending_fraction_ = 0.0;
    bool pending_ = false;
    double horizontal_ = 0.0;
    double vertical_ = 0.0;
    double vertical_bar_ = 0.0;
    double horizontal_bar_ = 0.0;
};
