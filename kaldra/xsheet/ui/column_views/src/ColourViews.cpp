/*
 * Draws colour columns in the exposure sheet: a strip of colour swatches on the left and the usual
 * key boxes on the right, or one of the two. The column view holds the display type and works out
 * its width; the key views ask it for the type whenever they draw. A key view paints its own row,
 * then the frames it holds, then the blank runs, leaving the non-colour part to the base class.
 * The views are made through functions registered when the program starts.
 */
#include "ColourViews.h"

#include <algorithm>

#include "BaseCell.h"
#include "ColourInspectors.h"
#include "ColourSubColumn.h"
#include "ColumnTypeDrawing.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "SubColumn.h"
#include "XSheetTextStyle.h"
#include "XSheetViewRegistry.h"

namespace {

// The constant exists for the side effect of its initialiser, which registers the two view-making
// functions under the type names of the column and the key cell.
[[maybe_unused]] const bool colour_views_registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new ColourSubColumnView(s, parent);
    }), "ColourSubColumn");
    register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
        return new ColourKeyCellView(c, owner);
    }), "ColourKeyCell");
    return true;
}();

constexpr double kColourStrip = ColourSubColumnView::colour_strip_width;

}  // namespace

ColourSubColumnView::ColourSubColumnView(SubColumn* subcolumn, SubColumnView* parent)
    : SubColumnView(subcolumn, parent) {
    width_ = ColourSubColumnView::preferred_width();
}

// Flag 2 is tested before flag 1, so a column with both set gets the contracted width and not
// zero. Otherwise the result is the larger of the shown parts' total and the width of the name.
double ColourSubColumnView::preferred_width() const {
    const int flags = subcolumn_ != nullptr ? subcolumn_->display() : 0;
    if ((flags & 2) != 0) return inq_contracted_width();
    if ((flags & 1) != 0) return 0.0;
    double w = 0.0;
    if (shows_keys()) w += 20.0;
    if (shows_strip()) w += kColourStrip;
    const QORString* own = subcolumn_ != nullptr ? subcolumn_->name() : nullptr;
    const QORString name = own != nullptr ? *own : QORString();
    // Text measuring is repeated only when the name differs from the one measured last; a negative
    // width means that nothing has been measured yet.
    if (name != measured_name_ || name_width_ < 0.0) {
        measured_name_ = name;
        name_width_ = name.is_empty() ? 0.0 : inq_cell_font().inq_text_width(name, inq_canvas());
    }
    return std::max(w, name_width_);
}

void ColourSubColumnView::set_display_type(int type) {
    // A type outside the range is ignored and the present one stays in force.
    if (type < kColoursAndKeys || type > kKeyColoursOnly) return;
    display_type_ = type;
    resize(preferred_width());
}

void ColourSubColumnView::draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (display_type_ == kColoursAndKeys) draw_strip_separator(p, *this, kColourStrip, offset);
    SubColumnView::draw_separators(p, mode, offset);
}

// Null when the owner is not a colour view. The drawing methods then act as for kColoursAndKeys.
ColourSubColumnView* ColourKeyCellView::colour_view() const { return dynamic_cast<ColourSubColumnView*>(owner_); }

QORRectangle ColourKeyCellView::strip_of_row(int frame) const {
    QORRectangle r;
    owner_->inq_row_rect(r, frame);
    return left_part(r, kColourStrip);
}

// The key box takes the full cell for keys alone and starts right of the strip when both are
// shown. The other types get no box.
void ColourKeyCellView::draw(const CellRect& r, CellPainter& painter) {
    ColourSubColumnView* v = colour_view();
    const int type = v != nullptr ? v->display_type() : ColourSubColumnView::kColoursAndKeys;
    if (type == ColourSubColumnView::kKeysOnly) draw_box(r, painter);
    else if (type == ColourSubColumnView::kColoursAndKeys)
        draw_box(CellRect{r.x0 + static_cast<int>(kColourStrip), r.y0, r.x1, r.y1}, painter);
}

// The key's own row and its hold area are tested against the clip separately, because the row may
// be scrolled out of sight while the frames it holds are still visible.
void ColourKeyCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    ColourSubColumnView* v = colour_view();
    const QORRectangle clip = p.drawing_area();
    if (shown() && r.overlaps(clip)) {
        if (v == nullptr || v->shows_strip()) draw_strip(p, r, mode);
        draw_ring(p, r);
    }
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip)) draw_body(p, *area, mode);
    for_each_blank_run(*this, [&](int a, int b) { owner_->draw_blank_run(p, clip, a, b, mode); });
}

// Relies on draw_foreground() having checked that the key and the owner are not null.
void ColourKeyCellView::draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode) {
    KeyCell* key = cell();
    ColourSubColumnView* v = colour_view();
    const int type = v != nullptr ? v->display_type() : ColourSubColumnView::kColoursAndKeys;
    if (type == ColourSubColumnView::kColoursAndKeys || type == ColourSubColumnView::kColoursOnly) {
        if (key->interpolation_mode() == kKeyHold) {
            const int first = owner_->inq_first_frame(), count = owner_->inq_frame_count();
            const QORRectangle clip = p.drawing_area();
            // Counting starts at 1 because the key's own row is painted by draw_strip(). A key at
            // frame 5 with length 3 covers rows 6, 7 and 8, and the mark on row 8 ends the run.
            for (int i = 1; i <= key->length(); ++i) {
                const int f = key->frame() + i;
                const QORRectangle strip = strip_of_row(f);
                if (f > first && strip.overlaps(clip)) draw_hold_mark(p, strip, i == key->length(), f == count);
            }
        } else {
            draw_inbetween_colours(p, area, mode);
        }
    }
    // The base's body is moved right of the strip when both parts are shown, left out for colours
    // alone, and given the whole area for the remaining types.
    if (type == ColourSubColumnView::kColoursAndKeys) KeyExposureView::draw_body(p, right_part(area, kColourStrip), mode);
    else if (type != ColourSubColumnView::kColoursOnly) KeyExposureView::draw_body(p, area, mode);
}

void ColourKeyCellView::draw_strip(GraphicCanvasPainter& p, const QORRectangle& row, int mode) {
    draw_strip_colour(p, left_part(row, kColourStrip), mode, nullptr);
}

// Paints a swatch on the frames that fall on the key's step and hold marks between them. For a key
// at frame 10 with length 7 and step 3, frames 13 and 16 get swatches; the marks on 11-12, 14-15
// and 17 end their runs at 12, 15 and 17.
void ColourKeyCellView::draw_inbetween_colours(GraphicCanvasPainter& p, const QORRectangle&, int mode) {
    KeyCell* key = cell();
    auto* track = key != nullptr ? dynamic_cast<ColourSubColumn*>(key->subcolumn()) : nullptr;
    if (track == nullptr || owner_ == nullptr) return;
    const int first = owner_->inq_first_frame(), count = owner_->inq_frame_count();
    // A step below 1 counts as 1, since the remainder by zero below would be undefined.
    const int e = std::max(1, key->step());
    for (int i = 1; i <= key->length(); ++i) {
        const int f = key->frame() + i;
        if (f < first) continue;
        const QORRectangle strip = strip_of_row(f);
        if (i % e == 0) draw_colour_swatch(p, strip, track->colour_at(f), mode, nullptr, false);
        else draw_hold_mark(p, strip, (i + 1) % e == 0 || i == key->length(), f == count);
    }
}

void ColourKeyCellView::draw_key_colour(GraphicCanvasPainter& p, const QORRectangle& r, int mode,
                                        const Vector2* offset) {
    auto* data = cell_ != nullptr ? dynamic_cast<ColourCellData*>(cell_->stored_data()) : nullptr;
    if (data != nullptr) draw_colour_swatch(p, r, data->colour(), mode, offset, true);
}

// Takes cell data directly instead of the view's own key, and draws it unframed. Null or data of
// another type draws nothing.
void ColourKeyCellView::draw_colour_of(GraphicCanvasPainter& p, const QORRectangle& r, CellData* data) {
    if (auto* colour = dynamic_cast<ColourCellData*>(data)) draw_colour_swatch(p, r, colour->colour(), 0, nullptr, false);
}

// The y axis points up. A row from (0, 0) to (50, 20) gets its frame from (1, 2) to (48, 19) and
// its fill from (2, 2) to (47, 18). Leaving out the frame does not change the size of the fill.
void ColourKeyCellView::draw_colour_swatch(GraphicCanvasPainter& p, const QORRectangle& rect, const QORColour& colour,
                                           int mode, const Vector2* offset, bool framed) {
    QORRectangle r = rect;
    if (offset != nullptr) r.translate(*offset);
    // Right edge in by 1, bottom edge up by 1, then 1 in on every side.
    double l = r.min_x() + 1.0, rt = r.max_x() - 2.0, b = r.min_y() + 2.0, t = r.max_y() - 1.0;
    if (framed) {
        p.set_grey(mode == 1 ? 1.0 : 0.7);
        // This rectangle takes its edges as bottom, left, top, right, unlike the fill below, which
        // takes x, y, width and height.
        p.stroke_rectangle(QORRectangle(b, l, t, rt));
    }
    // 1 more in on every side, and the bottom edge back down by 1.
    l += 1.0;
    rt -= 1.0;
    t -= 1.0;
    const QORColour c(colour, false);
    if (c.alpha() >= 1.0f) {
        p.set_colour(c);
        p.fill_rectangle(l, b, rt - l, t - b);
        return;
    }
    // A translucent colour is shown in two triangles: mixed with black at the lower left and with
    // white at the upper right. Red at alpha 0.5 gives (0.5, 0, 0) below and (1, 0.5, 0.5) above.
    const double a = c.alpha();
    p.set_colour(c.red() * a, c.green() * a, c.blue() * a);
    p.move_to(l, t);
    p.line_to(rt, b);
    p.line_to(l, b);
    p.close_path();
    p.fill_path();
    p.set_colour(c.red() * a + 1.0 - a, c.green() * a + 1.0 - a, c.blue() * a + 1.0 - a);
    p.move_to(l, t);
    p.line_to(rt, t);
    p.line_to(rt, b);
    p.close_path();
    p.fill_path();
}

void ColourKeyCellView::draw_hold_mark(GraphicCanvasPainter& p, const QORRectangle& r, bool ends_run,
                                       bool ends_sheet) {
    draw_hold_line(p, *this, r, ends_run, ends_sheet);
}

// Colour columns share one inspector. The column page acts on columns whose view answers with that
// same object, so a separate instance here would cut them off from it.
SubColumnInspector* ColourSubColumnView::inq_column_ui() { return &ColourColumnInspector::instance(); }

KeyCellInspector* ColourKeyCellView::inspector() const { return &ColourKeyCellInspector::instance(); }
