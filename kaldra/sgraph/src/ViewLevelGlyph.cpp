/*
 * Shows which part of the graph the closer view levels would display, and switches the canvas
 * between three levels: full size, half size and fit-all. The glyph's centre is the shared state:
 * compute_view and recentre derive origins from it, while panning and dragging change it. Drags
 * measure from anchor_, which stays put during a drag and takes over the centre at its end. A
 * rebuild must run before there are outlines to draw or hit.
 */
#include "ViewLevelGlyph.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "SceneGraphGlyphManager.h"
#include "SceneGraphSelectTool.h"

namespace {

int& shared_level() {
    static int n = 0;
    return n;
}

double device_width(const GraphicCanvas& c) { return c.inq_device_rect().width(); }
double device_height(const GraphicCanvas& c) { return c.inq_device_rect().height(); }

}  // namespace

int ViewLevelGlyph::last_level() { return shared_level(); }

// Puts the owner's centre in the middle of the canvas. With a device width of 400, scale 0.5 and
// centre x 100, half the view is 400 units, so the origin x is -300.
void ViewLevel::compute_view(const GraphicCanvas& canvas, const ViewLevelGlyph& owner) {
    origin = Vector2(owner.centre().x - device_width(canvas) / 2 / scale,
                     owner.centre().y - device_height(canvas) / 2 / scale);
}

void FitAllViewLevel::compute_view(const GraphicCanvas& canvas, const ViewLevelGlyph& owner) {
    BoundRect all;
    GraphicCanvas& c = const_cast<GraphicCanvas&>(canvas);
    for (DisplayGraphic* g = c.inq_display_list().first(); g != nullptr; g = g->next()) {
        // The owner is left out, as its own outline would otherwise widen the area to fit.
        if (g != &owner) all.unite(BoundRect(g->bounds()));
    }
    // An empty canvas gets a small area around zero, which keeps the divisions below away from
    // zero sizes.
    QORRectangle r = all.is_empty() ? QORRectangle(-1, -1, 1, 1) : all.rect();
    r.inflate(50.0);
    const double W = r.width(), H = r.height(), w = device_width(canvas), h = device_height(canvas);
    const Vector2 C = r.centre();
    if (w <= 0 || h <= 0) return;
    // Cross-multiplied comparison of the two proportions; the tighter direction sets the scale. An
    // area of 1000 by 600 on a 400 by 300 device gives 240000 against 300000, so the width decides
    // and the scale is 0.4.
    if (H * w > W * h) scale = h / H;
    else scale = w / W;
    // The overview never magnifies beyond the half-size level; it stays
    // centred on the graph at that scale.
    scale = std::min(scale, 0.5);
    origin = Vector2(C.x - w / 2 / scale, C.y - h / 2 / scale);
}

void FitAllViewLevel::drag(ViewLevelGlyph& owner, SceneGraphSelectTool& tool) {
    owner.set_centre(tool.snapped_drag_position(owner.drag_anchor()));
}

ViewLevelGlyph::ViewLevelGlyph(SceneGraphGlyphManager* manager) : SceneGraphGlyph(manager) {
    levels_.push_back(std::make_unique<ViewLevel>(1.0, QORColour(0.0, 164 / 255.0, 1.0)));
    levels_.push_back(std::make_unique<ViewLevel>(0.5, QORColour(2 / 3.0, 2 / 3.0, 2 / 3.0)));
    levels_.push_back(std::make_unique<FitAllViewLevel>());
}

void ViewLevelGlyph::layout() {
    // The rectangle takes y before x. Before the first rebuild there is no outline, and a small
    // square at the centre stands for the bounds.
    QORRectangle b(centre_.y - 1, centre_.x - 1, centre_.y + 1, centre_.x + 1);
    if (!outlines_.empty()) {
        // The last outline belongs to the half-size level and is the larger one, so it encloses
        // the other.
        b = outlines_.back();
        b.translate(centre_);
        b.inflate(3.0);
    }
    bounds() = b;
}

void ViewLevelGlyph::apply(GraphicCanvas& canvas) {
    ViewLevel& l = *levels_[current_];
    // Must come before set_scale, because the fit-all level works out its scale in this call.
    l.compute_view(canvas, *this);
    canvas.set_scale(l.scale);
    // The base operation: the canvas's own pan rule must not move the centre.
    canvas.GraphicCanvas::set_origin(l.origin.x, l.origin.y);
    layout();
    after_move();
}

// Here -1 steps to the next level and -2 to the previous, stopping at the ends; other values are
// clamped to 1 to 3. So -1 at level 3 stays at 3, and 7 also gives 3.
int ViewLevelGlyph::set_level(int n) {
    if (n == -1) current_ = std::min(current_ + 1, 2);
    else if (n == -2) current_ = std::max(current_ - 1, 0);
    else current_ = std::clamp(n, 1, 3) - 1;
    if (GraphicCanvas* c = manager() != nullptr ? manager()->canvas() : inq_canvas()) apply(*c);
    shared_level() = level_number();
    return level_number();
}

// Updates the stored origins of the two fixed levels after the centre has moved. Fit-all is left
// out, since its origin comes from the graphics on the canvas. The first outline has scale 1, so
// half its size is half the device.
void ViewLevelGlyph::recentre(const GraphicCanvas& canvas) {
    const double e = outlines_.empty() ? device_width(canvas) / 2 : outlines_[0].width() / 2;
    const double f = outlines_.empty() ? device_height(canvas) / 2 : outlines_[0].height() / 2;
    for (int i = 0; i < 2; ++i) levels_[i]->origin = Vector2(centre_.x - e / levels_[i]->scale, centre_.y - f / levels_[i]->scale);
}

void ViewLevelGlyph::shift_centre(double dx, double dy) {
    centre_ = centre_ + Vector2(dx, dy);
    if (GraphicCanvas* c = inq_canvas()) recentre(*c);
    // The anchor moves along, so the next drag or pan starts from the shifted centre.
    anchor_ = centre_;
}

// The reverse of ViewLevel::compute_view: origin x -300 at scale 0.5 on a 400 wide device gives
// centre x 100.
void ViewLevelGlyph::centre_for_origin(const GraphicCanvas& canvas, const Vector2& origin) {
    const double s = levels_[current_]->scale;
    centre_ = Vector2(origin.x + device_width(canvas) / 2 / s, origin.y + device_height(canvas) / 2 / s);
    anchor_ = centre_;
}

void ViewLevelGlyph::follow_pan(const Vector2& offset) {
    // The offset is the whole pan so far, so the anchor is left unchanged and repeated calls do
    // not add up.
    centre_ = anchor_ + offset;
    if (GraphicCanvas* c = inq_canvas()) recentre(*c);
    after_move();
}

// Needed when the device size changes. Outlines are kept around zero and moved to the centre on
// use. A 400 by 300 device gives half sizes of 200 by 150 at full scale and 400 by 300 at half
// scale.
void ViewLevelGlyph::rebuild(GraphicCanvas& canvas) {
    outlines_.clear();
    const double e = std::floor(device_width(canvas) / 2);
    const double f = std::floor(device_height(canvas) / 2);
    for (int i = 0; i < 2; ++i) {
        const double s = levels_[i]->scale;
        const double a = std::floor(e / s), b = std::floor(f / s);
        outlines_.emplace_back(-b, -a, b, a);
    }
    layout();
    after_move();
    apply(canvas);
}

void ViewLevelGlyph::draw_on(GraphicCanvasPainter& painter) {
    clear_moved();
    GraphicCanvas* c = painter.inq_canvas();
    if (c == nullptr) return;
    // Draws the frames of the levels closer than the current one: none at level 1, one at level 2
    // and both at level 3.
    for (int i = 0; i < current_ && i < static_cast<int>(outlines_.size()); ++i) {
        QORRectangle r = outlines_[i];
        r.translate(centre_);
        QORRectangle d = c->device_rect_from_world(r);
        d.inflate(1.0);
        painter.set_colour(selected_ ? QORColour(1.0, 0.0, 0.0) : levels_[i]->colour);
        painter.device_stroke_rectangle(d.min_x(), d.min_y(), d.width(), d.height());
    }
}

bool ViewLevelGlyph::outline_hit(const Vector2& p) const {
    const GraphicCanvas* c = inq_canvas();
    if (c == nullptr) return false;
    const double tol = std::ceil(std::sqrt(c->inq_pick_tolerance_squared()));
    const Vector2 local = p - centre_;
    for (const QORRectangle& o : outlines_) {
        QORRectangle outer = o, inner = o;
        outer.inflate(tol);
        inner.inflate(-tol);
        // A hit lies on the band around the frame's edge, not inside it. If shrinking leaves no
        // inner area, the whole widened rectangle counts.
        if (outer.contains(local) && !(inner.width() > 0 && inner.height() > 0 && inner.contains(local))) return true;
    }
    return false;
}

int ViewLevelGlyph::mouse_down(const GraphicEvent& e) {
    if (!levels_[current_]->accepts_hits()) return 0;
    return outline_hit(e.position) ? 10 : 0;
}

int ViewLevelGlyph::cursor_for(const GraphicEvent& e) {
    return e.kind == GraphicEvent::kMove && outline_hit(e.position) ? kCursorOutline : kCursorArrow;
}

void ViewLevelGlyph::set_selected(bool s) {
    selected_ = s;
    if (s) select_on(inq_canvas(), this);
    else deselect_on(inq_canvas(), this);
}

void ViewLevelGlyph::drag(SceneGraphSelectTool& tool) {
    levels_[current_]->drag(*this, tool);
    after_move();
    if (GraphicCanvas* c = inq_canvas()) c->damage();
}

BoundRect ViewLevelGlyph::drop(SceneGraphSelectTool&) { return end_frame_drag(); }

void ViewLevelGlyph::follow_frame(const Vector2& offset) {
    centre_ = anchor_ + offset;
    after_move();
    if (GraphicCanvas* c = inq_canvas()) c->damage();
}

// Fixes the new centre as the anchor, deselects the frame and applies the current level again. The
// returned area joins the bounds from before and after, so the caller can repaint both places.
BoundRect ViewLevelGlyph::end_frame_drag() {
    BoundRect area(bounds());
    GraphicCanvas* c = inq_canvas();
    if (c != nullptr) recentre(*c);
    anchor_ = centre_;
    layout();
    set_selected(false);
    if (c != nullptr) apply(*c);
    area.unite(BoundRect(bounds()));
    return area;
}
