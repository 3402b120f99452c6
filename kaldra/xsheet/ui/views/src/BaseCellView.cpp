#include "BaseCellView.h"

#include <algorithm>
#include <cmath>

#include "BaseCell.h"
#include "CellData.h"
#include "CellEditUndo.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "Fairing.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "KeyCell.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "TimingCurveDrawing.h"
#include "XSheetTextStyle.h"
#include "XSheetViewRegistry.h"

namespace {

KeyCellView* make_plain(BaseCell* c, SubColumnView* owner, int) { return new BaseCellView(c, owner); }
KeyCellView* make_key(BaseCell* c, SubColumnView* owner, int) { return new KeyExposureView(c, owner); }
KeyCellView* make_header(BaseCell* c, SubColumnView* owner, int) { return new ColumnHeaderCellView(c, owner); }

[[maybe_unused]] const bool cell_views_registered = [] {
    register_key_cell_view(new KeyCellViewFunction(make_plain), "BaseCell");
    register_key_cell_view(new KeyCellViewFunction(make_key), "KeyCell");
    register_key_cell_view(new KeyCellViewFunction(make_key), "TextKeyCell");
    register_key_cell_view(new KeyCellViewFunction(make_header), "ColumnHeaderCell");
    return true;
}();

}  // namespace

BaseCellView::BaseCellView(BaseCell* cell, SubColumnView* owner)
    : KeyCellView(dynamic_cast<KeyCell*>(cell)), cell_(cell), owner_(owner) {}

XSheetTextStyle& BaseCellView::label_font() const {
    return owner_ != nullptr ? owner_->inq_cell_font() : XSheetTextStyle::cell_style();
}

XSheetTextStyle& ColumnHeaderCellView::label_font() const { return XSheetTextStyle::header_style(); }

double BaseCellView::inq_text_width() const {
    CellData* data = cell_ != nullptr ? cell_->stored_data() : nullptr;
    const QORString* label = data != nullptr ? data->label() : nullptr;
    if (label == nullptr || label->is_empty()) return 0.0;
    if (*label != text_cache_ || text_width_ == 0.0) {
        text_cache_ = *label;
        text_width_ = label_font().inq_text_width(*label, owner_ != nullptr ? owner_->inq_canvas() : nullptr);
    }
    return text_width_;
}

void BaseCellView::draw_background(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    if (!shown() || !selected()) return;
    const QORRectangle c = p.drawing_area();
    if (!r.overlaps(c)) return;
    const QORRectangle in = r.intersection(c);
    if (mode == 1) p.set_colour(0.86, 0.8, 0.8);
    else p.set_colour(221.0 / 255.0, 133.0 / 255.0, 155.0 / 255.0);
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
    const double w = font.inq_text_width(text, canvas);
    double x = r.min_x() + 4.0, y = r.min_y() + 4.0;
    const double free = r.width() - w;
    const int align = inq_alignment();
    if (align == 0 && free > 0.0) x += free / 2.0;
    else if (align == 1) x += 5.0;
    else if (align == 2) x += free;
    y += (r.height() - 4.0 - font.inq_height(canvas)) / 2.0;
    p.set_grey(mode == 1 ? 0.4 : 0.0);
    p.set_font(font.font());
    p.string_show(std::trunc(x), std::trunc(y), text);
}

void BaseCellView::draw_label(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    CellData* data = cell_ != nullptr ? cell_->stored_data() : nullptr;
    const QORString* label = data != nullptr ? data->label() : nullptr;
    if (label == nullptr) return;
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
    p.curve_to(rt, t - 1.0, rt - 1.0, t, mx, t);
    p.curve_to(l + 1.0, t, l, t - 1.0, l, my);
    p.curve_to(l, b + 1.0, l + 1.0, b, mx, b);
    p.curve_to(rt - 1.0, b, rt, b + 1.0, rt, my);
    p.close_path();
    p.stroke_path();
}

// ---- Keys -------------------------------------------------------------------

bool BaseCellView::is_pickable() const { return owner_ != nullptr && owner_->is_expanded(); }

bool BaseCellView::edit_on_open(const Vector2&) { return owner_ != nullptr && owner_->begin_text_edit(cell_, nullptr); }

int BaseCellView::inq_frame() const { return cell_ != nullptr ? cell_->frame() : 0; }

int KeyExposureView::hold_limit() const {
    KeyCell* key = cell();
    KeyCell* next = key != nullptr ? key->next_key() : nullptr;
    if (next != nullptr) return next->frame();
    return owner_ != nullptr ? owner_->inq_frame_count() + 1 : 1;
}

bool KeyExposureView::holds_to_end() const {
    KeyCell* key = cell();
    return key != nullptr && owner_ != nullptr && key->interpolation_mode() == kKeyHold &&
           key->frame() + key->length() == owner_->inq_frame_count();
}

bool KeyExposureView::holds_with_arrow() const {
    KeyCell* key = cell();
    return key != nullptr && key->interpolation_mode() == kKeyHold && !holds_to_end();
}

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
    return p.y - bottom <= 5.0 && bottom - p.y < 5.0;
}

void KeyExposureView::set_hold_length(int n) {
    KeyCell* key = cell();
    XSheet* sheet = owner_ != nullptr ? owner_->inq_xsheet() : nullptr;
    if (key == nullptr || sheet == nullptr || n == key->length()) return;
    // Held to the next key already: a hold asked for again is no edit.
    if (n < 0 && key->interpolation_mode() == kKeyHold && key->hold_length() < 0) return;
    auto* change = new HoldLengthUndo(key, key->length(), n);
    change->toggle();
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("xsheet/UndoChangeHoldLength"));
}

QORColour KeyExposureView::inq_key_colour(int mode, bool highlight) {
    if (mode == 1) return highlight ? QORColour(0.5, 0.0, 0.0) : QORColour(0.5);
    return highlight ? QORColour(1.0, 0.0, 0.0) : QORColour(0.0);
}

void KeyExposureView::draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode) {
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const int first = owner_->inq_first_frame();
    const bool off_above = key->frame() > 0 && key->frame() < first;
    p.set_colour(inq_key_colour(mode, false));
    if (key->interpolation_mode() == kKeyHold && key->length() > 0) {
        Vector2 top(0.5 * (area.min_x() + area.max_x()), area.max_y());
        const Vector2 bottom(top.x, area.min_y());
        if (off_above) {
            // The label goes into the first row shown, the line starts below it.
            set_shown(true);
            QORRectangle row;
            owner_->inq_row_rect(row, first);
            draw_label(p, row, 1);
            set_shown(false);
            top.y -= owner_->inq_row_height();
            if (top.y - bottom.y < 5.0) return;
            p.set_colour(inq_key_colour(mode, false));
        }
        if (holds_with_arrow()) SubColumnView::draw_arrow_line(p, top, bottom);
        else if (holds_to_end()) SubColumnView::draw_bar_line(p, top, bottom);
        else {
            p.move_to_point(top);
            p.line_to_point(bottom);
            p.stroke_path();
        }
        return;
    }
    if (key->interpolation_mode() != kKeyInterpolate || key->next_key() == nullptr || key->fairing() == nullptr) return;
    const int start = off_above ? first - key->frame() : 0;
    if (off_above && key->frame() + key->length() < first) return;
    draw_timing_curve(p, *key->fairing(), area, owner_->inq_row_height(), start, 1, key->step());
}

void KeyExposureView::draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) {
    BaseCellView::draw_foreground(p, r, mode);
    KeyCell* key = cell();
    if (key == nullptr || owner_ == nullptr) return;
    const QORRectangle clip = p.drawing_area();
    if (std::optional<QORRectangle> area = hold_area(); area && area->overlaps(clip)) draw_body(p, *area, mode);
    const int first = owner_->inq_first_frame();
    const int frame = key->frame(), length = key->length();
    if (key->previous_key() == nullptr && frame != 1 && first < frame)
        owner_->draw_blank_run(p, clip, first, frame - 1, mode);
    KeyCell* next = key->next_key();
    const int e = next != nullptr ? next->frame() - 1 : owner_->inq_frame_count();
    if (frame + length < e && first < e) owner_->draw_blank_run(p, clip, std::max(frame + length + 1, first), e, mode);
}
