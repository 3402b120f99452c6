/*
 * Converts the canvas's view into scroll bar fractions and turns scroll fractions back into a view
 * origin. Both directions take their rectangles from compute_extent, so they measure against the
 * same extent. Without a canvas, updating and scrolling do nothing, but compute_extent itself
 * needs one.
 */
#include "CanvasScroller.h"

#include "CanvasRedrawQueue.h"
#include "DisplayGraphic.h"
#include "GraphicCanvas.h"

QORRectangle CanvasScroller::inq_total_bounds() const {
    DisplayGraphic* g = canvas_ ? canvas_->inq_display_list().first() : nullptr;
    if (!g) return QORRectangle();
    QORRectangle total = g->bounds();
    for (g = g->next(); g; g = g->next()) total.unite(g->bounds());
    return total;
}

void CanvasScroller::compute_extent(QORRectangle& visible, QORRectangle& total) const {
    visible = canvas_->inq_world_rect();
    total = inq_total_bounds().united(visible);
}

void CanvasScroller::update_scroll_bars() {
    if (!canvas_) return;
    QORRectangle v, t;
    compute_extent(v, t);
    // A canvas of no size has nothing to scroll.
    const double hp = t.width() > 0.0 ? v.width() / t.width() : 1.0;
    const double vp = t.height() > 0.0 ? v.height() / t.height() : 1.0;
    // With a total of 0 to 400 and a view of 100 to 200, hp is 0.25 and hx is 100 / 300. The test
    // avoids dividing by zero when the view spans the whole total.
    const double hx = t.width() > v.width() ? (v.min_x() - t.min_x()) / (t.width() - v.width()) : 0.0;
    const double vy = v.min_y() > t.min_y() ? (v.min_y() - t.min_y()) / (t.height() - v.height()) : 0.0;
    set_scroll_bars(hp, hx, vp, vy);
}

// A negative fraction leaves that axis where it is.
void CanvasScroller::scroll_to(double fx, double fy) {
    if (!canvas_) return;
    QORRectangle v, t;
    compute_extent(v, t);
    const Vector2 o = canvas_->inq_origin();
    const double x = fx < 0.0 ? o.x : t.min_x() + (t.width() - v.width()) * fx;
    const double y = fy < 0.0 ? o.y : t.min_y() + (t.height() - v.height()) * fy;
    if (x == o.x && y == o.y) return;
    canvas_->set_origin(x, y);
    canvas_->damage();
    CanvasRedrawQueue::instance().flush();
}

void CanvasScroller::scroll_tracking() {
    if (canvas_) canvas_->scroll_tracking();
}

void CanvasScroller::scroll_settled() {
    if (canvas_) canvas_->scroll_settled();
}
