/*
 * Draws sample tracks and on/off keys. A sample track has a marker strip at the left of each row:
 * filled diamonds for keys, hollow ones for repeats and blank frames, and hold lines between. Each
 * key view draws its own row, then its hold, then the blank frames next to it; a track without
 * keys has no such view, so the track view draws the blank markers itself. On/off keys follow the
 * same path but write ON in a box and OFF where a blank run starts.
 */
#include "SampleViews.h"

#include <algorithm>
#include <cmath>

#include "BaseCell.h"
#include "ColumnTypeDrawing.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "SampleSubColumn.h"
#include "SubColumn.h"
#include "XSheetTextStyle.h"
#include "XSheetViewRegistry.h"

namespace {

// Runs at static initialisation, so both makers are registered before main() starts when linked
// into the program.
[[maybe_unused]] const bool sample_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new SampleSubColumnView(s, parent);
    }), "SampleSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new SampleKeyCellView(c, owner);
    }), "SampleKeyCell");
    return true;
}();

constexpr double kSampleStrip = SampleSubColumnView::kMarkerWidth;

QORRectangle row_of(const SubColumnView& v, int frame) {
    QORRectangle r;
    v.inq_row_rect(r, frame);
    return r;
}

// The rows of the frames first to last together.
QORRectangle rows_of(const SubColumnView& v, int first, int last) { return row_of(v, first).united(row_of(v, last)); }

}  // namespace

void SampleSubColumnView::draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    // The strip's line goes under whatever the base class draws next.
    draw_strip_separator(p, *this, kSampleStrip, offset);
    SubColumnView::draw_separators(p, mode, offset);
}

void SampleSubColumnView::draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    SubColumnView::draw_cell_foregrounds(p, mode, offset);
    // As soon as there is a key, the key views mark the blank frames, and drawing them here too
    // would double them.
    if (subcolumn_ == nullptr || subcolumn_->keys().head() != nullptr || !is_expanded() || !meets_clip(p)) return;
    const int first = inq_first_frame();
    // The loop includes last, so it may try one row past the visible ones; the overlap test drops
    // rows outside the clip.
    const int last = std::min(first + inq_visible_rows(), inq_frame_count());
    const QORRectangle clip = clip_of(p);
    for (int f = first; f <= last; ++f) {
        const QORRectangle row = row_of(*this, f);
        if (row.overlaps(clip)) draw_sample_marker(p, left_part(row, kSampleStrip), QORColour(0.5), offset, false);
    }
}

void SampleKeyCellView::draw(const CellRect& r, CellPainter& painter) {
    // The box starts to the right of the strip, leaving that free for the marker.
    draw_box(CellRect{r.x0 + static_cast<int>(kSampleStrip), r.y0, r.x1, r.y1}, painter);
}

void SampleKeyCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const QORRectangle clip = p.drawing_area();
    const QORColour colour = inq_key_colour(mode, false);
    // The three parts are tested against the clip separately, because a key's hold or blank frames
    // can be in view when its own row is not.
    if (shown() && r.overlaps(clip)) {
        draw_sample_marker(p, left_part(r, kSampleStrip), colour, nullptr, true);
        draw_ring(p, r);
    }
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip)) draw_body(p, *area, mode);
    for_each_blank_run(*this, [&](int a, int b) {
        // One test for the whole run saves walking its rows when none of them can be seen.
        if (!rows_of(*owner_, a, b).overlaps(clip)) return;
        for (int f = a; f <= b; ++f) draw_sample_marker(p, left_part(row_of(*owner_, f), kSampleStrip), colour, nullptr, false);
    });
}

void SampleKeyCellView::draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const int first = owner_->inq_first_frame(), count = owner_->inq_frame_count();
    // A step below 1 counts as 1, which also keeps the remainders below from dividing by zero.
    const int e = std::max(1, key->step());
    const QORColour colour = inq_key_colour(mode, false);
    for (int i = 1; i <= key->length(); ++i) {
        const int f = key->frame() + i;
        if (f < first) continue;
        const QORRectangle strip = left_part(row_of(*owner_, f), kSampleStrip);
        // With step 3 and length 7, rows 3 and 6 after the key get markers. Rows 2 and 5 end in an
        // arrow because a marker follows, row 7 because the hold ends, and rows 1 and 4 get a
        // plain line.
        if (i % e == 0) draw_sample_marker(p, strip, colour, nullptr, false);
        else draw_hold_line(p, *this, strip, (i + 1) % e == 0 || i == key->length(), f == count);
    }
    // The strip is done, so the base class draws the hold in the rest of the width.
    KeyExposureView::draw_body(p, right_part(area, kSampleStrip), mode);
}

void OnOffKeyCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const QORRectangle clip = p.drawing_area();
    if (shown() && r.overlaps(clip)) {
        // The key box: 2 in from the left and bottom, 5 narrower and 4 lower than the row.
        p.set_colour(inq_key_colour(mode, selected()));
        p.fill_rectangle(r.min_x() + 2.0, r.min_y() + 2.0, r.width() - 5.0, r.height() - 4.0);
        draw_centred_label(p, r, QORString("ON"), QORColour(1.0));
        draw_ring(p, r);
    }
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip))
        KeyExposureView::draw_body(p, *area, mode);
    // Only the first row of a run is labelled. Runs are cut at the first visible frame, so the
    // label stays in view when the run's real start is scrolled off.
    for_each_blank_run(*this, [&](int a, int) {
        const QORRectangle row = row_of(*owner_, a);
        if (row.overlaps(clip)) draw_centred_label(p, row, QORString("OFF"), inq_key_colour(mode, false));
    });
}

int OnOffKeyCellView::preferred_width() const {
    // Measured once, with the canvas of the first view that asks, and then shared by all on/off
    // keys.
    static const double off_width =
        label_font().inq_text_width(QORString("OFF"), owner_ != nullptr ? owner_->inq_canvas() : nullptr);
    return static_cast<int>(off_width);
}

void OnOffKeyCellView::draw_centred_label(GraphicCanvasPainter& p, const QORRectangle& r, const QORString& text,
                                          const QORColour& colour) {
    XSheetTextStyle& font = label_font();
    GraphicCanvas* canvas = owner_ != nullptr ? owner_->inq_canvas() : nullptr;
    // The cache holds the last text only, so going from ON to OFF measures again. A width of 0
    // counts as not measured yet.
    if (text != measured_ || measured_width_ == 0.0) {
        measured_ = text;
        measured_width_ = font.inq_text_width(text, canvas);
    }
    double x = r.min_x() + 4.0, y = r.min_y() + 4.0;
    // In a row 40 wide, a text 20 wide starts 4 + 10 = 14 from the left. A text wider than the row
    // stays 4 from the left edge.
    if (r.width() - measured_width_ > 0.0) x += (r.width() - measured_width_) / 2.0;
    y += (r.height() - 4.0 - font.inq_height(canvas)) / 2.0;
    p.set_colour(colour);
    p.set_font(font.font());
    // Dropping the fractions starts the text on whole coordinates.
    p.string_show(std::trunc(x), std::trunc(y), text);
}

// Unlike the sample views, this maker is registered on the first call, so call it before on/off
// cells need views. The local static makes later calls do nothing.
void register_on_off_key_cell_view() {
    [[maybe_unused]] static const bool registered = [] {
        register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
            return new OnOffKeyCellView(c, owner);
        }), "OnOffKeyCell");
        return true;
    }();
}
