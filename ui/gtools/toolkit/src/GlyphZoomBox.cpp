/*
 * Tracks a box from press to release: start collapses it onto the press point, drag spans it anew
 * from there, and finish makes the result from the press and release points. The result of the
 * previous drag stays readable until finish replaces it.
 */
#include "GlyphZoomBox.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"

void GlyphZoomBox::start(const GraphicEvent& e) {
    start_ = e.position;
    current_ = start_;
    box_ = QORRectangle(start_, 0.0, 0.0);
}

bool GlyphZoomBox::drag(const GraphicEvent& e) {
    current_ = e.position;
    // Starts from the old box, so that its outline is repainted away too.
    QORRectangle swept = box_;
    box_ = QORRectangle(Vector2(std::min(start_.x, current_.x), std::min(start_.y, current_.y)),
                        std::fabs(current_.x - start_.x), std::fabs(current_.y - start_.y));
    swept.unite(box_);
    return host_ ? host_->damage(swept) : false;
}

void GlyphZoomBox::finish(const GraphicEvent& e) {
    if (host_) host_->damage(box_);
    QORRectangle r(start_, e.position);
    r.normalise();
    result_ = BoundRect(r);
    if (result_.is_empty()) {
        // A click still gives a box to zoom about.
        r.inflate(0.5);
        result_ = BoundRect(r);
    }
}

void GlyphZoomBox::draw(GraphicCanvasPainter& painter) const {
    painter.set_grey(0.2);
    painter.stroke_rectangle(box_);
}
