/*
 * Draws the items of an edited layout, and the outline of the layout itself, as glyphs on a canvas
 * whose y axis points up while panel coordinates point down. An item glyph takes its bounds from
 * its item, finds which edges a point grabs, and previews a drag without touching the item. The
 * outline glyph works from a size alone and can be pulled at its right and bottom edges. Pointer
 * limits are given in pixels and scaled by the canvas's pixel size before they are compared with
 * positions.
 */
#include "LayoutGlyphs.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "LayoutEditor.h"
#include "LayoutItem.h"
#include "LayoutWorkAreaRules.h"

// Negating y swaps the two ends, so the old maximum becomes the new minimum. A panel rectangle
// with y 10 to 30 becomes y -30 to -10, its top edge now being the maximum. Applying the function
// twice gives the original back.
QORRectangle work_area_rect(const QORRectangle& r) {
    return QORRectangle(Vector2(r.min_x(), -r.max_y()), Vector2(r.max_x(), -r.min_y()));
}

namespace {

double pixel_size(const DisplayGraphic& g) {
    // A glyph that is on no canvas yet counts one unit per pixel.
    return g.inq_canvas() != nullptr ? g.inq_canvas()->inq_pixel_size() : 1.0;
}

// Squared distance from p to the rectangle, 0 inside.
double distance_squared(const QORRectangle& r, const Vector2& p) {
    // At most one of the two gaps is positive, and the 0 covers a point between the sides. For x
    // 10 to 30 and a point at 35 this is max(-25, 0, 5) = 5.
    const double dx = std::max({r.min_x() - p.x, 0.0, p.x - r.max_x()});
    const double dy = std::max({r.min_y() - p.y, 0.0, p.y - r.max_y()});
    return dx * dx + dy * dy;
}

// Within the strip of half-width h around the vertical line at x from y0 to y1.
bool near_vertical(const Vector2& p, double x, double y0, double y1, double h) {
    // The strip also reaches h beyond both ends, so a point near a corner lies in a vertical and a
    // horizontal strip at once and can grab two edges.
    return std::fabs(p.x - x) <= h && p.y >= y0 - h && p.y <= y1 + h;
}
bool near_horizontal(const Vector2& p, double y, double x0, double x1, double h) {
    return std::fabs(p.y - y) <= h && p.x >= x0 - h && p.x <= x1 + h;
}

void stroke(GraphicCanvasPainter& p, const QORRectangle& r) { p.stroke_rectangle(r); }

}  // namespace

LayoutItemGlyph::LayoutItemGlyph(LayoutItem* item, LayoutEditor* editor) : item_(item), editor_(editor) {
    // Links the item back to its glyph; the editor reaches the glyph through this pointer.
    item_->glyph = this;
    refresh();
}

LayoutItemGlyph::~LayoutItemGlyph() = default;

void LayoutItemGlyph::refresh() {
    // Marks the old bounds for repainting and, after the change, the new ones. With only one of
    // the calls, either the old outline would linger or the new one would not appear.
    damage();
    bounds() = work_area_rect(item_->rect());
    damage();
}

// Keeps the glyph's flag and the item's flag equal. The canvas's own selection list is separate
// and is not changed here.
void LayoutItemGlyph::set_selected(bool on) {
    selected_ = on;
    item_->selected = on;
    damage();
}

void LayoutItemGlyph::deselected() {
    // Flag and grabs are cleared before the properties are refreshed, so the refresh already finds
    // this item unselected.
    set_selected(false);
    clear_grabs();
    editor_->refresh_properties();
}

// Returns the squared distance, 0 for a point inside, or -1 for a miss. A point 3 right of and 4
// above a corner gives 25 and counts as a hit if the limit is at least 5.
double LayoutItemGlyph::hit_distance(const Vector2& p, int, bool) {
    const double d2 = distance_squared(bounds(), p);
    const double limit = kLayoutWorkAreaRules.hit_pixels * pixel_size(*this);
    return d2 <= limit * limit ? d2 : -1.0;
}

bool LayoutItemGlyph::grab_at(const Vector2& p) {
    const QORRectangle& r = bounds();
    // The four edges are tested independently. Corners give two grabs, and a point well inside a
    // large item gives none, which makes moved() shift the whole item.
    const double h = kLayoutWorkAreaRules.edge_half_strip_pixels * pixel_size(*this);
    grabs_[kLeft] = near_vertical(p, r.min_x(), r.min_y(), r.max_y(), h);
    grabs_[kRight] = near_vertical(p, r.max_x(), r.min_y(), r.max_y(), h);
    // The panel's top is the work area's maximum y.
    grabs_[kTop] = near_horizontal(p, r.max_y(), r.min_x(), r.max_x(), h);
    grabs_[kBottom] = near_horizontal(p, r.min_y(), r.min_x(), r.max_x(), h);
    damage();
    return any_grab();
}

void LayoutItemGlyph::clear_grabs() { std::fill(std::begin(grabs_), std::end(grabs_), false); }

// Works in panel units, so a positive dy goes down. With only the right edge grabbed, x 40 to 60
// and dx 10 give 40 to 70; with no grab both ends shift, to 50 to 70.
QORRectangle LayoutItemGlyph::moved(double dx, double dy) const {
    QORRectangle r = item_->rect();
    if (!any_grab()) {
        r.translate(Vector2(dx, dy));
        return r;
    }
    double x0 = r.min_x(), y0 = r.min_y(), x1 = r.max_x(), y1 = r.max_y();
    if (grabs_[kLeft]) x0 += dx;
    if (grabs_[kRight]) x1 += dx;
    if (grabs_[kTop]) y0 += dy;
    if (grabs_[kBottom]) y1 += dy;
    return QORRectangle(Vector2(x0, y0), Vector2(x1, y1));
}

void LayoutItemGlyph::set_drag(const Vector2& delta) {
    damage();
    drag_ = delta;
    // The delta is in canvas units with y up, hence the changed sign for moved(). The preview can
    // lie outside the bounds, so its rectangle is marked separately.
    if (delta.x != 0 || delta.y != 0) damage_rect(work_area_rect(moved(delta.x, -delta.y)));
    damage();
}

void LayoutItemGlyph::draw(const QORRectangle&) {
    GraphicCanvasPainter* p = inq_painter();
    if (p == nullptr) return;
    const bool dragging = drag_.x != 0 || drag_.y != 0;
    // During a drag the item's present place is grey and the preview red; the centre box and the
    // edge boxes are left out. A zero drag brings the normal look back.
    if (dragging) {
        p->set_grey(0.5);
        stroke(*p, bounds());
        p->set_colour(1, 0, 0);
        stroke(*p, work_area_rect(moved(drag_.x, -drag_.y)));
        return;
    }
    if (selected_)
        p->set_colour(1, 0, 0);
    else
        p->set_grey(0);
    stroke(*p, bounds());
    const Vector2 c = bounds().centre();
    p->stroke_box_centred(c.x, c.y, 3, 3);
    // The grabbed edges carry a small box at their middle.
    const QORRectangle& r = bounds();
    if (grabs_[kLeft]) p->fill_box_centred(r.min_x(), c.y, 4, 4);
    if (grabs_[kRight]) p->fill_box_centred(r.max_x(), c.y, 4, 4);
    if (grabs_[kTop]) p->fill_box_centred(c.x, r.max_y(), 4, 4);
    if (grabs_[kBottom]) p->fill_box_centred(c.x, r.min_y(), 4, 4);
}

LayoutBoundsGlyph::LayoutBoundsGlyph(const Vector2& size) { set_size(size); }

void LayoutBoundsGlyph::set_size(const Vector2& size) {
    damage();
    size_ = size;
    // The layout's top left corner sits at the canvas origin and the layout extends downwards into
    // negative y: a size of 300 by 200 gives x 0 to 300 and y -200 to 0.
    bounds() = QORRectangle(Vector2(0, -size.y), Vector2(size.x, 0));
    damage();
}

LayoutBoundsGlyph::Edge LayoutBoundsGlyph::edge_at(const Vector2& p) const {
    // The cast is needed because bounds() is not const; the rectangle is only read.
    const QORRectangle& r = const_cast<LayoutBoundsGlyph*>(this)->bounds();
    const double h = kLayoutWorkAreaRules.edge_half_strip_pixels * pixel_size(*this);
    // The right edge is tested first, so a point in the bottom right corner resizes the width.
    if (near_vertical(p, r.max_x(), r.min_y(), r.max_y(), h)) return kRightEdge;
    if (near_horizontal(p, r.min_y(), r.min_x(), r.max_x(), h)) return kHeightEdge;
    return kNone;
}

void LayoutBoundsGlyph::set_drag(const Vector2& delta) {
    damage();
    drag_ = delta;
    QORRectangle r = bounds();
    // Only outward movement enlarges the marked area, since a shrinking outline stays within the
    // present bounds. For 300 by 200, a delta of (20, -30) marks x 0 to 320 and y -230 to 0.
    r.set_max_x(r.max_x() + std::max(delta.x, 0.0));
    r.set_min_y(r.min_y() + std::min(delta.y, 0.0));
    damage_rect(r);
}

void LayoutBoundsGlyph::draw(const QORRectangle&) {
    GraphicCanvasPainter* p = inq_painter();
    if (p == nullptr) return;
    const bool dragging = drag_.x != 0 || drag_.y != 0;
    p->set_grey(dragging ? 0.8 : 0.5);
    // A grabbed edge that has not moved yet turns the whole outline red. Once the drag starts, the
    // old outline is light grey and the new one red.
    if (grab_ != kNone && !dragging) p->set_colour(1, 0, 0);
    stroke(*p, bounds());
    if (!dragging) return;
    QORRectangle r = bounds();
    // Only the grabbed edge follows the pointer, so movement along the other axis has no effect on
    // the preview.
    if (grab_ == kRightEdge) r.set_max_x(r.max_x() + drag_.x);
    if (grab_ == kHeightEdge) r.set_min_y(r.min_y() + drag_.y);
    p->set_colour(1, 0, 0);
    stroke(*p, r);
}
