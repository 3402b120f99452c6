/*
 * The press point stays one corner of the band, so start must come before drag and finish; drag
 * updates only what draw strokes, finish only the result.
 */
#include "RubberBand.h"

#include <cmath>

#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"

RubberBand::RubberBand() : colour_(0.5), anchor_(0.0, 0.0) {}

RubberBand::~RubberBand() = default;

QORRectangle RubberBand::spanned(const GraphicEvent& e) const {
    const Vector2& p = e.position;
    // The smaller coordinates make the corner: from (10, 10) to (4, 20) gives corner (4, 10),
    // width 6, height 10.
    const Vector2 corner(std::fmin(p.x, anchor_.x), std::fmin(p.y, anchor_.y));
    return QORRectangle(corner, std::fabs(p.x - anchor_.x), std::fabs(p.y - anchor_.y));
}

void RubberBand::start(const GraphicEvent& e) { anchor_ = e.position; }

void RubberBand::drag(const GraphicEvent& e) { rectangle_ = spanned(e); }

void RubberBand::finish(const GraphicEvent& e) {
    // Unite into an empty bound: no area test, so a band of no size still counts.
    result_ = BoundRect();
    result_.unite_rect(spanned(e));
}

void RubberBand::draw(GraphicCanvasPainter& painter) const {
    painter.set_colour(colour_);
    painter.stroke_rectangle(rectangle_);
}
