/*
 * Draws the cells of an exposure sheet and answers hit tests on hold ends. Static registration
 * ties each cell class name to a maker, through which the views are created. A view asks its
 * owning sub-column view for row rectangles by frame, so scrolling needs no positions stored here.
 * The plain foreground pass draws the label and ring; the key version then adds the hold line or
 * timing curve and the blank runs around it. Helpers taking an explicit length serve both the
 * stored hold and the preview of a dragged one.
 */
#include "BaseCellView.h"

#include <algorithm>
#include <cmath>

#include "BaseCell.h"
#include "CellData.h"
#include "CellEditUndo.h"
#include "CellTextEditor.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "Fairing.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "TimingCurveDrawing.h"
#include "XSheetCanvas.h"
#include "XSheetTextStyle.h"
#include "XSheetViewRegistry.h"

namespace {

KeyCellView* make_plain(BaseCell* c, SubColumnView* owner, int) { return new BaseCellView(c, owner); }
KeyCellView* make_key(BaseCell* c, SubColumnView* owner, int) { return new KeyExposureView(c, owner); }
KeyCellView* make_text_key(BaseCell* c, SubColumnView* owner, int) { return new TextKeyCellView(c, owner); }
KeyCellView* make_header(BaseCell* c, SubColumnView* owner, int) { return new ColumnHeaderCellView(c, owner); }

// The lambda runs during static initialisation, so the makers are in place without an explicit
// call. Nothing reads the constant itself.
[[maybe_unused]] const bool cell_views_registered = [] {
    register_key_cell_view(new KeyCellViewFunction(make_plain), "BaseCell");
    register_key_cell_view(new KeyCellViewFunction(make_key), "KeyCell");
    register_key_cell_view(new KeyCellViewFunction(make_text_key), "TextKeyCell");
    register_key_cell_view(new KeyCellViewFunction(make_header), "ColumnHeaderCell");
    return true;
}();

}  // namespace

// The base class gets a key pointer just for cells that are keys. For others it gets null, so code
// that needs a key must test cell(), while cell_ stays set for both kinds.
BaseCellView::BaseCellView(BaseCell* cell, SubColumnView* owner)
    : KeyCellView(cell != nullptr && cell->is_key() ? static_cast<KeyCell*>(cell) : nullptr), cell_(cell), owner_(owner) {}

XSheetTextStyle& BaseCellView::label_font() const {
    return owner_ != nullptr ? owner_->inq_cell_font() : XSheetTextStyle::cell_style();
}

XSheetTextStyle& ColumnHeaderCellView::label_font() const { return XSheetTextStyle::header_style(); }

double BaseCellView::inq_text_width() const {
    CellData* data = cell_ != nullptr ? cell_->stored_data() : nullptr;
    const QORString* label = data != nullptr ? data->label() : nullptr;
    if (label == nullptr || label->is_empty()) return 0.0;
    return measured_width(*label);
}

// Keeps the width of the last text measured, so redrawing an unchanged label costs one string
// comparison. measured_ forces the first measurement even when that text equals the initial
// content of the cache.
double BaseCellView::measured_width(const QORString& text) const {
    if (!measured_ || text != text_cache) {
        text_cache = text;
        text_width = label_font().inq_text_width(text, owner_ != nullptr ? owner_->inq_canvas() : nullptr);
        measured_ = true;
    }
    return text_width;
}

void BaseCellView::inq_edit_rect(QORRectangle& out) const {
    out = QORRectangle();
    if (owner_ != nullptr) owner_->inq_row_rect(out, inq_frame());
}

void BaseCellView::draw_selection_background(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (!shown() || !selected()) return;
    if (mode == 1) fill_selection_row(p, offset, 0.86, 0.8, 0.8);
    else fill_selection_row(p, offset, 221.0 / 255.0, 133.0 / 255.0, 155.0 / 255.0);
}

void BaseCellView::fill_selection_row(GraphicCanvasPainter& p, const Vector2* offset, double red, double green,
                                      double blue) {
    if (owner_ == nullptr) return;
    QORRectangle r;
    owner_->inq_row_rect(r, inq_frame());
    const QORRectangle c = p.drawing_area();
    if (!r.overlaps(c)) return;
    // Clipping happens at the cell's own place and the offset is applied afterwards, so the
    // visible part of the row is what gets moved.
    QORRectangle in = r.intersection(c);
    if (offset != nullptr) in.translate(*offset);
    p.set_colour(red, green, blue);
    p.fill_rectangle(in.min_x(), in.min_y(), in.width() - 1.0, in.height());
}

void BaseCellView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    if (!shown() || !r.overlaps(p.drawing_area())) return;
    draw_label(p, r, mode);
    draw_ring(p, r);
}

void BaseCellView::draw_text(GraphicCanvasPainter& p, const QORRectangle& r, int mode, const QORString& text) {
    XSheetTextStyle& font = label_font();
    GraphicCanvas* canvas = owner_ != nullptr ? owner_->inq_canvas() : nullptr;
    const double w = measured_width(text);
    double x = r.min_x() + 4.0, y = r.min_y() + 4.0;
    // The measured width already carries a margin of 10. In a cell 60 wide, a text of 30 measures
    // 40 and leaves 20 free: centred it starts at 14, right-aligned at 24. A centred text too wide
    // for the cell stays at the left margin of 4.
    const double free = r.width() - w;
    const int align = inq_alignment();
    if (align == 0 && free > 0.0) x += free / 2.0;
    else if (align == 1) x += 5.0;
    else if (align == 2) x += free;
    // Centres the font height in what the bottom margin leaves: with a row of 13 and a font height
    // of 7, the text sits at 4 + (13 - 4 - 7) / 2 = 5 above the row's lower edge.
    y += (r.height() - 4.0 - font.inq_height(canvas)) / 2.0;
    p.set_grey(mode == 1 ? 0.4 : 0.0);
    p.set_font(font.font());
    p.string_show(std::trunc(x), std::trunc(y), text);
}

void BaseCellView::draw_label(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    CellData* data = cell_ != nullptr ? cell_->stored_data() : nullptr;
    const QORString* label = data != nullptr ? data->label() : nullptr;
    if (label == nullptr) return;
    // An empty label is drawn as one space, so an override of draw_text is still called for it; a
    // missing label returns above.
    draw_text(p, r, mode, label->is_empty() ? QORString(" ") : *label);
}

void BaseCellView::draw_ring(GraphicCanvasPainter& p, const QORRectangle& box) {
    CellData* data = cell_ != nullptr ? cell_->stored_data() : nullptr;
    if (data == nullptr || !data->flag()) return;
    const double l = box.min_x(), rt = box.max_x() - 2.0, b = box.min_y(), t = box.max_y();
    const double mx = 0.5 * (l + rt), my = 0.5 * (b + t);
    p.set_grey(0.0);
    // Each quarter bends through its corner, the control points 1.0 from it.
    p.move_to(rt, my);
    // The path starts at the middle of the right side and runs over the top, left and bottom back
    // to it. The right side was taken 2 in from the box.
    p.curve_to(rt, t - 1.0, rt - 1.0, t, mx, t);
    p.curve_to(l + 1.0, t, l, t - 1.0, l, my);
    p.curve_to(l, b + 1.0, l + 1.0, b, mx, b);
    p.curve_to(rt - 1.0, b, rt, b + 1.0, rt, my);
    p.close_path();
    p.stroke_path();
}

// ---- Keys -------------------------------------------------------------------

bool BaseCellView::is_pickable() const { return owner_ != nullptr && owner_->is_expanded(); }

// Losing the selection also ends a text edit of this cell.
void BaseCellView::set_selected(bool b) {
    KeyCellView::set_selected(b);
    if (b || !editing_) return;
    // Cleared before finish, so a deselection that comes back here during it returns at once.
    editing_ = false;
    XSheetCanvas* canvas = owner_ != nullptr ? owner_->inq_xsheet_canvas() : nullptr;
    CellTextEditor* editor = canvas != nullptr ? canvas->cell_editor() : nullptr;
    // The canvas has one cell editor, which may by now be on another cell; that edit must be left
    // alone.
    if (editor != nullptr && editor->cell() == cell_) editor->finish(CellTextEditor::kNone);
}

bool BaseCellView::edit_on_open(const Vector2&) { return owner_ != nullptr && owner_->begin_text_edit(cell_, nullptr); }

int BaseCellView::inq_frame() const { return cell_ != nullptr ? cell_->frame() : 0; }

// The first frame a hold may not reach: the next key's frame, or one past the last frame. In a
// sheet of 24 frames a last key gets 25.
int KeyExposureView::hold_limit() const {
    KeyCell* key = cell();
    KeyCell* next = key != nullptr ? key->next_key() : nullptr;
    if (next != nullptr) return next->frame();
    return owner_ != nullptr ? owner_->inq_frame_count() + 1 : 1;
}

bool KeyExposureView::holds_to_end() const { return cell() != nullptr && holds_to_end_for(cell()->length()); }

bool KeyExposureView::holds_with_arrow() const { return cell() != nullptr && holds_with_arrow_for(cell()->length()); }

// The length is a parameter so that a preview can ask about a trial value. A hold at frame 10
// reaches the end of 24 frames with length 14.
bool KeyExposureView::holds_to_end_for(int length) const {
    KeyCell* key = cell();
    return key != nullptr && owner_ != nullptr && key->interpolation_mode() == kKeyHold &&
           key->frame() + length == owner_->inq_frame_count();
}

bool KeyExposureView::holds_with_arrow_for(int length) const {
    KeyCell* key = cell();
    return key != nullptr && key->interpolation_mode() == kKeyHold && !holds_to_end_for(length);
}

// The rows below the key that its length covers, cut at the first row shown when the key itself is
// not shown. A key at 5 with length 3 gives rows 6 to 8; with the sheet scrolled to 7, rows 7 to
// 8. Length 0 gives none, as does a next key that lies above the first row shown.
std::optional<QORRectangle> KeyExposureView::hold_area() const {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return std::nullopt;
    const int first = owner_->inq_first_frame();
    const int b = shown() ? key->frame() + 1 : first;
    int c = key->frame() + key->length();
    KeyCell* next = key->next_key();
    if (next != nullptr && (next->frame() < 1 || next->frame() < first)) c = b - 1;
    if (c < b) return std::nullopt;
    QORRectangle rb, rc;
    owner_->inq_row_rect(rb, b);
    owner_->inq_row_rect(rc, c);
    // Later frames lie lower, so the last row gives the lower edge and the first row the upper
    // one.
    QORRectangle area(rc.min_y() + 1.0, rb.min_x() - 2.0, rb.max_y() + 1.0, rb.max_x() - 2.0);
    return area;
}

bool KeyExposureView::on_hold_end(const Vector2& p) const {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr || key->interpolation_mode() != kKeyHold) return false;
    if (owner_->subcolumn() != nullptr && (owner_->subcolumn()->display() & 1) != 0) return false;
    QORRectangle row;
    owner_->inq_row_rect(row, key->frame() + key->length());
    const double bottom = row.min_y();
    // The grab band around the lower edge of the last held row includes 5 above it but excludes 5
    // below.
    return p.y - bottom <= 5.0 && bottom - p.y < 5.0;
}

// Makes the new length one undo step. A negative n stands for holding up to the next key, and so
// is compared with hold_length as well as with the current length.
void KeyExposureView::set_hold_length(int n) {
    KeyCell* key = cell();
    XSheet* sheet = owner_ != nullptr ? owner_->inq_xsheet() : nullptr;
    if (key == nullptr || sheet == nullptr || n == key->length()) return;
    // Held to the next key already: a hold asked for again is no edit.
    if (n < 0 && key->interpolation_mode() == kKeyHold && key->hold_length() < 0) return;
    auto* change = new HoldLengthUndo(key, key->length(), n);
    // This is what puts the new length in force; the change is then filed and committed.
    change->toggle();
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("xsheet/UndoChangeHoldLength"));
}

QORColour KeyExposureView::inq_key_colour(int mode, bool highlight) {
    if (mode == 1) return highlight ? QORColour(0.5, 0.0, 0.0) : QORColour(0.5);
    return highlight ? QORColour(1.0, 0.0, 0.0) : QORColour(0.0);
}

void KeyExposureView::draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode) {
    if (cell() != nullptr) draw_body_for(p, area, mode, cell()->length());
}

// Draws a hold as a vertical line and an in-between key as its timing curve, for the given length
// rather than the stored one. Other modes draw nothing here.
void KeyExposureView::draw_body_for(GraphicCanvasPainter& p, const QORRectangle& area, int mode, int length) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const int first = owner_->inq_first_frame();
    const bool off_above = key->frame() > 0 && key->frame() < first;
    p.set_colour(inq_key_colour(mode, false));
    if (key->interpolation_mode() == kKeyHold && length > 0) {
        Vector2 top(0.5 * (area.min_x() + area.max_x()), area.max_y());
        const Vector2 bottom(top.x, area.min_y());
        if (off_above) {
            // The label goes into the first row shown, the line starts below it.
            set_shown(true);
            QORRectangle row;
            owner_->inq_row_rect(row, first);
            draw_label(p, row, 1);
            // Lowered again because hold_area picks its first row by this flag.
            set_shown(false);
            top.y -= owner_->inq_row_height();
            // With rows of 13, a hold with one row in view has nothing left below the label, so no
            // line is drawn; two rows leave 13.
            if (top.y - bottom.y < 5.0) return;
            // The label drawing left its own grey on the painter.
            p.set_colour(inq_key_colour(mode, false));
        }
        if (holds_with_arrow_for(length)) SubColumnView::draw_arrow_line(p, top, bottom);
        else if (holds_to_end_for(length)) SubColumnView::draw_bar_line(p, top, bottom);
        else {
            p.move_to_point(top);
            p.line_to_point(bottom);
            p.stroke_path();
        }
        return;
    }
    if (key->interpolation_mode() != kKeyInterpolate || key->next_key() == nullptr || key->fairing() == nullptr) return;
    // Frames of the curve already scrolled past: a key at 10 with the first row at 12 starts the
    // curve 2 frames in.
    const int start = off_above ? first - key->frame() : 0;
    if (off_above && key->frame() + length < first) return;
    draw_timing_curve(p, *key->fairing(), area, owner_->inq_row_height(), start, 1, key->step());
}

void KeyExposureView::draw_hold_preview(GraphicCanvasPainter& p, int mode, int n) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    QORRectangle r;
    if (std::optional<QORRectangle> area = hold_area()) {
        r = *area;
    } else {
        owner_->inq_row_rect(r, key->frame() + 1);
        // The same shift that hold_area builds in, so a hold growing from length 0 lines up with
        // existing ones.
        r.translate(Vector2(-2.0, 1.0));
    }
    QORRectangle end;
    owner_->inq_row_rect(end, key->frame() + n);
    // The clamp keeps the rectangle from turning over when the trial end is the key's own row: n =
    // 0 gives zero height, and no line is drawn.
    r.set_min_y(std::min(end.min_y() + 1.0, r.max_y()));
    draw_body_for(p, r, mode, n);
}

void KeyExposureView::draw_key_box(GraphicCanvasPainter& p, const QORRectangle& rect, int mode, bool highlight,
                                   const Vector2* offset) {
    QORRectangle r = rect;
    if (offset != nullptr) r.translate(*offset);
    p.set_colour(inq_key_colour(mode, highlight));
    p.fill_rectangle(r.min_x() + 2.0, r.min_y() + 2.0, r.width() - 5.0, r.height() - 4.0);
    // An empty key is told apart by a white bar across the middle of its box.
    if (!is_empty_key()) return;
    const double y = 0.5 * (r.min_y() + r.max_y());
    p.set_grey(1.0);
    p.move_to(r.min_x() + 6.0, y);
    p.line_to(r.max_x() - 5.0, y);
    p.stroke_path();
}

void KeyExposureView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    // The base call skips a cell that is not shown, but the rest still runs: a key above the view
    // can have its hold or the blank rows after it in sight.
    BaseCellView::draw_foreground(p, r, mode);
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const QORRectangle clip = p.drawing_area();
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip)) draw_body(p, *area, mode);
    const int first = owner_->inq_first_frame();
    const int frame = key->frame(), length = key->length();
    // Rows before the sub-column's first key belong to no other key, so that key draws them as
    // blank.
    if (key->previous_key() == nullptr && frame != 1 && first < frame)
        owner_->draw_blank_run(p, clip, first, frame - 1, mode);
    KeyCell* next = key->next_key();
    const int e = next != nullptr ? next->frame() - 1 : owner_->inq_frame_count();
    // Rows after the covered length up to the next key or the end are blank. A key at 5 with
    // length 3 and a next key at 12 gives 9 to 11, starting no earlier than the first row shown.
    if (frame + length < e && first < e) owner_->draw_blank_run(p, clip, std::max(frame + length + 1, first), e, mode);
}
