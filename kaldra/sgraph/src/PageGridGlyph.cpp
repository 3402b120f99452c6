/*
 * Draws the page grid behind a node graph in one of three forms chosen by the manager's settings:
 * marks and a caption for a sheet, a plain outline of the view, or blue page borders. The page
 * layout comes from the PageGrid, whose compute must have run before the bounds and captions are
 * of use. The borders are repeated over the whole view, not just over the pages that hold nodes.
 */
#include "PageGridGlyph.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "PageGrid.h"
#include "QORFont.h"
#include "SceneGraphGlyphManager.h"

namespace {

// Line indices of a tiling clamped so a far-off view cannot run for ever.
constexpr double kMaxLines = 4096;

// Calls f at the places offset + i * step that lie between lo and hi, both ends included. For -120
// to 130 with offset 50 and step 100, i runs from -1 to 0 and gives -50 and 50.
void for_each_line(double lo, double hi, double offset, double step, auto f) {
    if (!(std::isfinite(lo) && std::isfinite(hi)) || step <= 0.0) return;
    const double i0 = std::ceil((lo - offset) / step);
    const double i1 = std::min(std::floor((hi - offset) / step), i0 + kMaxLines);
    for (double i = i0; i <= i1; ++i) f(i * step + offset);
}

// Made at the first call and kept for the rest of the run, so the reference stays valid.
const QORFont& caption_font() {
    static const QORFont* font = new QORFont(0, 9.0);
    return *font;
}

}  // namespace

int PageGridGlyph::static_kind_id() { return scene_graph_kind_id<PageGridGlyph>(); }

// Takes a copy of the rectangle, so a later change in the grid does not reach the bounds by
// itself.
void PageGridGlyph::attached() { bounds() = grid_->grid_rect(); }


void PageGridGlyph::draw_on(GraphicCanvasPainter& painter) {
    // The sheet label comes first: when both settings are on, the outline is not drawn.
    if (manager()->sheet_label()) {
        draw_sheet_marks(painter);
    } else if (manager()->outline()) {
        painter.set_colour(0.0, 0.0, 0.0);
        if (GraphicCanvas* c = inq_canvas()) painter.stroke_rectangle(c->inq_world_rect());
    } else {
        draw_grid(painter);
    }
}

void PageGridGlyph::draw_grid(GraphicCanvasPainter& painter) {
    GraphicCanvas* c = inq_canvas();
    if (c == nullptr) return;
    const double w = PageGrid::kPageWidth, h = PageGrid::kPageHeight;
    // Pages are centred on x = 0 and on origin_y, so their borders lie half a page away from those
    // points.
    const double ox = w / 2.0, oy = h / 2.0 + grid_->origin_y();
    const QORRectangle v = c->inq_world_rect();
    painter.set_colour(0.0, 0.0, 1.0);
    for_each_line(v.min_x(), v.max_x(), ox, w, [&](double x) {
        painter.move_to(x, v.min_y());
        painter.line_to(x, v.max_y());
        painter.stroke_path();
    });
    for_each_line(v.min_y(), v.max_y(), oy, h, [&](double y) {
        painter.move_to(v.min_x(), y);
        painter.line_to(v.max_x(), y);
        painter.stroke_path();
    });
}

void PageGridGlyph::draw_sheet_marks(GraphicCanvasPainter& painter) {
    painter.set_colour(0.0, 0.0, 0.0);
    const QORRectangle& a = painter.drawing_area();
    // The lower marks are raised by the margin to leave the caption strip below them, but not past
    // the top of a very short area.
    const double low = std::min(a.min_y() + grid_->margin(), a.max_y());
    for (double x : {a.min_x(), a.max_x()}) {
        for (double y : {low, a.max_y()}) {
            painter.move_to(x - kCropMark, y);
            painter.line_to(x + kCropMark, y);
            painter.stroke_path();
            painter.move_to(x, y + kCropMark);
            painter.line_to(x, y - kCropMark);
            painter.stroke_path();
        }
    }
    // The area is matched to a page by the page's centre; an area holding no centre gets marks
    // without a caption.
    const int n = grid_->page_at(a);
    if (n == 0) return;
    const QORString label = grid_->caption(n);
    const Vector2 at = grid_->caption_position(n);
    GraphicCanvas* c = inq_canvas();
    const QORFont& font = caption_font();
    painter.set_font(font);
    // Half the text width is taken off so that the caption is centred under the page.
    painter.string_show(at.x - font.inq_string_width(label, c) / 2.0, at.y, label.c_str());
}
