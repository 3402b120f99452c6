/*
 * Shows a notes track with its freehand lines drawn over the cells. Each shown line has a
 * ScribbleGraphic, which the track view owns in graphics_ and the line points back to through its
 * glyph. Attaching the cell views creates the graphics for the track's lines and detaching removes
 * them. Line points are relative to the view's minimum corner, so drawing shifts them by
 * line_origin() and cuts them off below the header rows.
 */
#include "NotesViews.h"

#include <algorithm>

#include "DisplayMarker.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "NotesSubColumn.h"
#include "ScribbleLine.h"
#include "XSheetViewRegistry.h"

namespace {

[[maybe_unused]] const bool notes_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new NotesSubColumnView(s, parent);
    }), "NotesSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new NotesKeyCellView(c, owner);
    }), "NotesKeyCell");
    return true;
}();

constexpr double kNewWidth = 80.0;
constexpr double kLeastWidth = 100.0;
constexpr int kDotMarker = 18;

}  // namespace

// ---- ScribbleGraphic -----------------------------------------------------------

ScribbleGraphic::ScribbleGraphic(ScribbleLine* line, NotesSubColumnView* view) : line_(line), view_(view) {
    compute_bounds();
}

// The bounds stay in the line's own coordinates, one unit larger on each side. draw_in() shifts a
// copy, so moving the view does not make them stale.
void ScribbleGraphic::compute_bounds() {
    QORRectangle r = line_->bounds();
    r.inflate(1.0);
    bounds() = r;
}

void ScribbleGraphic::draw_in(GraphicCanvasPainter& p, const QORRectangle& clip) const {
    const QORRectangle below_headers = view_->drawing_area();
    const double top = std::min(clip.max_y(), below_headers.max_y());
    // Nothing is left to draw when the clip lies wholly within the headers.
    if (top <= clip.min_y()) return;
    QORRectangle area = clip;
    area.set_max_y(top);
    const Vector2 origin = view_->line_origin();
    QORRectangle shown = const_cast<ScribbleGraphic*>(this)->bounds();
    shown.translate(origin);
    if (!shown.overlaps(area)) return;

    p.set_colour(line_->colour());
    ListWalker w(line_->points());
    if (w.next() == nullptr) return;
    Vector2 a = *static_cast<const Vector2*>(w.current()) + origin;
    // A single point has no segment to stroke, so it is drawn as a marker, provided that it is not
    // above the top edge and the view has a canvas.
    if (line_->points().count() == 1) {
        if (a.y <= top)
            if (GraphicCanvas* canvas = view_->inq_canvas()) display_marker_for_type(kDotMarker).draw(*canvas, a);
        return;
    }
    while (w.next() != nullptr) {
        const Vector2 b = *static_cast<const Vector2*>(w.current()) + origin;
        Vector2 from = a, to = b;
        // Move on before the test below can skip this segment, or the next one would start from
        // the wrong point.
        a = b;
        // Only the part of the segment at or below the top edge is drawn.
        const Vector2& low = from.y <= to.y ? from : to;
        const Vector2& high = from.y <= to.y ? to : from;
        if (low.y > top) continue;
        Vector2 cut = high;
        if (high.y > top) {
            const double rise = high.y - low.y;
            // The cut is where the segment meets the top edge: from (0, 0) to (10, 20) with top 5
            // it is (2.5, 5). A nearly level segment is reduced to its low point, which avoids
            // dividing by almost zero.
            cut = rise < 1e-10 ? low : Vector2(low.x + (high.x - low.x) * (top - low.y) / rise, top);
        }
        p.move_to_point(low);
        p.line_to_point(cut);
    }
    // The segments were added as separate pieces of one path, so a single stroke draws them all.
    p.stroke_path();
}

// ---- NotesSubColumnView --------------------------------------------------------

NotesSubColumnView::NotesSubColumnView(SubColumn* subcolumn, SubColumnView* parent) : SubColumnView(subcolumn, parent) {
    width_ = kNewWidth;
}

// The lines are read here, so a line must outlive the view unless hide_line() has dropped it. A
// glyph that points to some other graphic is left alone.
NotesSubColumnView::~NotesSubColumnView() {
    for (ScribbleGraphic* g : graphics_) {
        if (g->line() != nullptr && g->line()->glyph() == g) g->line()->set_glyph(nullptr);
        delete g;
    }
}

NotesSubColumn* NotesSubColumnView::notes() const { return dynamic_cast<NotesSubColumn*>(subcolumn_); }

double NotesSubColumnView::preferred_width() const {
    double w = kLeastWidth;
    // Bounds are measured from the view's left edge, so max_x() is the width needed to show the
    // line in full.
    for (ScribbleGraphic* g : graphics_) w = std::max(w, g->bounds().max_x());
    return w;
}

Vector2 NotesSubColumnView::line_origin() const {
    QORRectangle& b = const_cast<NotesSubColumnView*>(this)->bounds();
    return b.inq_min();
}

QORRectangle NotesSubColumnView::drawing_area() const {
    QORRectangle area = const_cast<NotesSubColumnView*>(this)->bounds();
    // With 2 header rows of height 16, the area ends 32 below the top of the view.
    area.set_max_y(area.max_y() - inq_header_rows() * inq_row_height());
    return area;
}

void NotesSubColumnView::draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    // The cells go first so that the lines lie over them.
    SubColumnView::draw_cell_foregrounds(p, mode, offset);
    if (graphics_.empty() || !meets_clip(p)) return;
    const QORRectangle clip = clip_of(p);
    for (ScribbleGraphic* g : graphics_) g->draw_in(p, clip);
}

ScribbleGraphic* NotesSubColumnView::show_line(ScribbleLine* line) {
    if (line == nullptr) return nullptr;
    if (auto* shown = static_cast<ScribbleGraphic*>(line->glyph()))
        if (std::find(graphics_.begin(), graphics_.end(), shown) != graphics_.end()) return shown;
    auto* g = new ScribbleGraphic(line, this);
    graphics_.push_back(g);
    line->set_glyph(g);
    return g;
}

void NotesSubColumnView::hide_line(ScribbleLine* line) {
    auto it = std::find_if(graphics_.begin(), graphics_.end(), [&](ScribbleGraphic* g) { return g->line() == line; });
    if (it == graphics_.end()) return;
    ScribbleGraphic* g = *it;
    graphics_.erase(it);
    // Clear the back pointer before the delete, so the line is not left pointing at a freed
    // graphic.
    if (line->glyph() == g) line->set_glyph(nullptr);
    delete g;
}

void NotesSubColumnView::attach_cell_views() {
    SubColumnView::attach_cell_views();
    NotesSubColumn* n = notes();
    // Tracks of another class have no scribbles and keep just the base behaviour.
    if (n == nullptr) return;
    ListWalker w(n->scribbles());
    while (w.next() != nullptr) show_line(static_cast<ScribbleLine*>(w.current()));
}

void NotesSubColumnView::detach_cell_views() {
    SubColumnView::detach_cell_views();
    NotesSubColumn* n = notes();
    if (n == nullptr) return;
    // This reaches the lines the track still holds. Graphics of other lines stay until hide_line()
    // or the destructor frees them.
    ListWalker w(n->scribbles());
    while (w.next() != nullptr) hide_line(static_cast<ScribbleLine*>(w.current()));
}
