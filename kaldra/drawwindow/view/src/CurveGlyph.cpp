/*
 * Strokes the curve held in a Squidge, which also supplies the bounds, the pick distance and the
 * selected state that picks the colour. Without a squidge or a head knot nothing is stroked and
 * the bounds are empty.
 */
#include "CurveGlyph.h"

#include "GlyphPainter.h"
#include "Squidge.h"

CurveGlyph::CurveGlyph(Squidge* squidge) : squidge_(squidge) {}

void CurveGlyph::draw(GlyphPainter* painter) { draw_curve(painter, dimmed_, false); }

void CurveGlyph::draw_curve(GlyphPainter* painter, bool, bool alternate) {
    if (painter == nullptr || squidge_ == nullptr) return;
    painter->set_colour(squidge_->is_selected() ? VectorToolColours::selected(alternate ? 1 : 0)
                                                : VectorToolColours::unselected());
    draw_squidge(painter, *squidge_);
}

void CurveGlyph::compute_bounds() {
    set_bounds(squidge_ != nullptr && squidge_->head() != nullptr ? BoundRect(squidge_->bounding_box()) : BoundRect());
}

double CurveGlyph::pick_distance(const Vector2& p, int, int) {
    // A negative result stands for no curve to measure, since a squared distance can't be below
    // zero.
    if (squidge_ == nullptr || squidge_->head() == nullptr) return -1.0;
    return squidge_->nearest(p).distance_squared;
}

void draw_squidge(GlyphPainter* painter, const Squidge& squidge) {
    const Knot* head = squidge.head();
    if (painter == nullptr || head == nullptr) return;
    painter->move_to(head->point());
    Vector2 v[4];
    for (const Knot* k = head; k->next() != nullptr; k = k->next()) {
        k->segment_points(v);
        painter->curve_to(v[1], v[2], v[3]);
        // Tested after the segment is added, so a closed curve gets its closing segment: three
        // knots give three segments closed, two when open, where the null next ends the loop.
        if (k->next() == head) break;
    }
    painter->stroke_path();
}

QORColour VectorToolColours::selected(int which) { return which == 0 ? QORColour(1, 0, 0) : QORColour(0, 0.6, 1); }

QORColour VectorToolColours::unselected() { return QORColour(0, 0, 0); }
