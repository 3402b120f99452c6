/*
 * Stateless helpers that column views share for drawing with a painter and for working out rows.
 * One group draws a diamond marker, the line through a held row and the line beside a strip;
 * another cuts a row into a left strip and the rest. for_each_blank_run() finds the frames a key
 * leaves empty and hands them to a callback. Y grows upwards, so the top of a row is its max_y().
 */
#include "ColumnTypeDrawing.h"

#include <algorithm>

#include "BaseCellView.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "SubColumnView.h"

void draw_sample_marker(GraphicCanvasPainter& p, const QORRectangle& rect, const QORColour& colour,
                        const Vector2* offset, bool filled) {
    QORRectangle r = rect;
    if (offset != nullptr) r.translate(*offset);
    const double l = r.min_x() + 3.0, rt = r.max_x() - 3.0, b = r.min_y() + 3.0, t = r.max_y() - 3.0;
    const double mx = 0.5 * (l + rt), my = 0.5 * (b + t);
    p.set_colour(colour);
    p.move_to(mx, t);
    p.line_to(rt, my);
    p.line_to(mx, b);
    p.line_to(l, my);
    p.close_path();
    if (filled) p.fill_path();
    else p.stroke_path();
}

// The end of the sheet wins over the end of a run: a row that is both gets the bar, not the arrow.
void draw_hold_line(GraphicCanvasPainter& p, const KeyExposureView& view, const QORRectangle& r, bool ends_run,
                    bool ends_sheet) {
    p.set_colour(KeyExposureView::inq_key_colour(view.shown() ? 0 : 1, false));
    const double x = 0.5 * (r.min_x() + r.max_x());
    const Vector2 top(x, r.max_y());
    if (!ends_run && !ends_sheet) {
        p.move_to(x, r.max_y());
        p.line_to(x, r.min_y());
        p.stroke_path();
        return;
    }
    const Vector2 bottom(x, r.min_y() + 2.0);
    if (ends_sheet) SubColumnView::draw_bar_line(p, top, bottom);
    else SubColumnView::draw_arrow_line(p, top, bottom);
}

// The constructor takes min y, min x, max y, max x. Capping at the right edge means a row narrower
// than width comes back whole, and right_part() then has no width.
QORRectangle left_part(const QORRectangle& r, double width) {
    return QORRectangle(r.min_y(), r.min_x(), r.max_y(), std::min(r.max_x(), r.min_x() + width));
}

QORRectangle right_part(const QORRectangle& r, double width) {
    return QORRectangle(r.min_y(), std::min(r.max_x(), r.min_x() + width), r.max_y(), r.max_x());
}

void for_each_blank_run(const KeyExposureView& view, const std::function<void(int, int)>& visit) {
    KeyCell* key = view.cell();
    SubColumnView* owner = view.owner();
    if (key == nullptr || owner == nullptr) return;
    const int first = owner->inq_first_frame();
    const int frame = key->frame(), length = key->length();
    if (key->previous_key() == nullptr && frame > 1 && first < frame) visit(std::max(1, first), frame - 1);
    KeyCell* next = key->next_key();
    const int e = next != nullptr ? next->frame() - 1 : owner->inq_frame_count();
    // A key at frame 5 with length 2 and the next key at 12 holds up to 7 and leaves 8 to 11
    // blank. After the last key the run goes on to the frame count. Runs are cut at the first
    // visible frame but not at the bottom of the view.
    if (frame + length < e && first <= e) visit(std::max(frame + length + 1, first), e);
}

void draw_strip_separator(GraphicCanvasPainter& p, SubColumnView& view, double x, const Vector2* offset) {
    const QORRectangle& b = view.bounds();
    const QORRectangle c = p.drawing_area();
    if (!view.is_expanded() || !b.overlaps(c)) return;
    const double top = std::min(view.origin().y, c.max_y()), bottom = std::max(b.min_y(), c.min_y());
    if (top <= bottom) return;
    const double dx = offset != nullptr ? offset->x : 0.0, dy = offset != nullptr ? offset->y : 0.0;
    p.set_grey(0.8);
    p.fill_rectangle(b.min_x() + x + dx, bottom + dy, 1.0, top - bottom);
}
