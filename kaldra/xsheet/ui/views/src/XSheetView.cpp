/*
 * Lays out and draws the whole sheet of columns, scrolls it by whole frames, keeps its cursor and
 * selections, and runs the commands that span several columns. The first frame shown and the row
 * height drive the geometry: a new first frame needs compute_bounds(), and new column widths need
 * layout_children() and then compute_bounds(). Ringing and emptying build change records, toggle
 * them to apply them, and commit them to the sheet as one step. Drawing goes from draw_in()
 * through draw_sheet() to draw_passes(), which paints the pinned column last, over the others.
 */
#include "XSheetView.h"

#include <algorithm>
#include <cmath>

#include "CNodeGraph.h"
#include "BaseCellView.h"
#include "CellRef.h"
#include "KeyCellView.h"
#include "SubColumn.h"
#include "Column.h"
#include "CoverSheet.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "KaldraColourPrefs.h"
#include "KeyCell.h"
#include "AlertHandler.h"
#include "KeyTimingUndo.h"
#include "RemoveKeyCellUndo.h"
#include "RetimeKeysUndo.h"
#include "SlotList.h"
#include "QORMessage.h"
#include "QORLinkedList.h"
#include "TrimmedXSheetConverter.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetPageGrid.h"
#include "XSheetTextStyle.h"
#include "XSheetScroller.h"
#include "XSheetSelection.h"
#include "XSheetViewHost.h"

// The root has no parent view. This origin only serves until fit_to_canvas() places the sheet at
// the top of the canvas's world.
XSheetView::XSheetView(XSheet* sheet) : ColumnView(sheet, nullptr) { origin_ = Vector2(1.0, 2.0); }

XSheetView::~XSheetView() = default;

// The constructor takes an XSheet, so the static cast holds. The result may be null, and the row
// counts below then come out as 0.
XSheet* XSheetView::xsheet() const { return static_cast<XSheet*>(subcolumn_); }

int XSheetView::inq_frame_count() const { return xsheet() != nullptr ? xsheet()->frame_count() : 0; }
int XSheetView::inq_header_rows() const { return xsheet() != nullptr ? xsheet()->header_rows() : 0; }
int XSheetView::inq_trailing_rows() const { return xsheet() != nullptr ? xsheet()->extra_rows() : 0; }
int XSheetView::inq_row_count() const { return inq_frame_count() + inq_header_rows() + inq_trailing_rows(); }

// Frame and trailing rows that fit under the header. With a world 200 high, rows 20 high and 2
// header rows this is 10 - 2 = 8. Without a canvas, or on a very low one, the result is zero or
// negative, so callers have to test it. In printing nothing scrolls, and all the rows count.
int XSheetView::inq_visible_rows() const {
    if (printing_) return inq_frame_count() + inq_trailing_rows();
    GraphicCanvas* canvas = inq_canvas();
    const double world = canvas != nullptr ? canvas->inq_world_rect().height() : 0.0;
    return static_cast<int>(std::floor(world / row_height_)) - inq_header_rows();
}

// Height from the first frame shown down to the last row. With 40 frames, 2 header rows, no
// trailing rows and first frame 11, that is 1 - 11 + 40 + 2 = 32 rows. inq_total_height() leaves
// scrolling out.
double XSheetView::inq_height() const {
    return (1 - first_frame_ + inq_frame_count() + inq_trailing_rows() + inq_header_rows()) * row_height_;
}

double XSheetView::inq_total_height() const {
    return (inq_frame_count() + inq_trailing_rows() + inq_header_rows()) * row_height_;
}

// Only ever grows the rows, so several callers can each ask for their minimum in any order.
void XSheetView::raise_row_height(int h) {
    if (h > row_height_) row_height_ = h;
}

KeySelection* XSheetView::inq_key_selection() {
    if (!key_selection_) key_selection_ = std::make_unique<KeySelection>(this);
    return key_selection_.get();
}

SubColumnSelection* XSheetView::inq_column_selection() {
    if (!column_selection_) column_selection_ = std::make_unique<SubColumnSelection>(this);
    return column_selection_.get();
}

// Answers whether the selected keys form one unbroken run, and lists them in frame order. It goes
// back from any selected key to the start of its run, then forward to the end; a count below the
// selection's means there is a gap. With keys 1, 5 and 9 and only 1 and 9 selected, the list gets
// one key of two, so the answer is false. An empty selection gives true and adds nothing. The list
// must come in empty, as its size is compared.
bool XSheetView::inq_selected_keys(std::vector<KeyCell*>& list) {
    KeySelection* s = inq_key_selection();
    QORLinkOb* head = s->items().head();
    if (head == nullptr) return true;
    auto* k = dynamic_cast<KeyCell*>(head->object());
    if (k == nullptr) return false;
    while (k->previous_key() != nullptr && s->contains(k->previous_key())) k = k->previous_key();
    for (; k != nullptr && s->contains(k); k = k->next_key()) list.push_back(k);
    return static_cast<int>(list.size()) == s->count();
}

void XSheetView::compute_bounds() {
    const QORRectangle before = bounds();
    ColumnView::compute_bounds();
    QORRectangle& b = bounds();
    // The arguments run min y, min x, max y, max x. The margin is 2 above and below, 1 on the left
    // and 3 on the right.
    b = QORRectangle(b.min_y() - 2.0, b.min_x() - 1.0, b.max_y() + 2.0, b.max_x() + 3.0);
    // The host is told only of a real change, or of the first bounds ever computed; repeated
    // layouts of the same size stay quiet.
    if (bounds_known_ && b == before) return;
    bounds_known_ = true;
    // The window hears of the size once printing has put the sheet back.
    if (printing_) return;
    if (XSheetViewHost* host = inq_host()) host->sheet_resized();
}

QORColour XSheetView::inq_separator_colour(int mode) const { return mode == 1 ? QORColour(0.5) : QORColour(0.0); }

// ---- Layout and scrolling ---------------------------------------------------

void XSheetView::layout_children() {
    // A run of adjacent contracted columns shows its first, an 8-unit marker
    // for the middle and its last.
    int run = 0;
    // Bit 2 of the display flags marks a contracted column; bit 1, tested in hide_empty(), marks a
    // hidden one.
    auto contracted = [](SubColumnView* c) {
        return c->subcolumn() != nullptr && (c->subcolumn()->display() & 2) != 0;
    };
    for (std::size_t i = 0; i < children_.size(); ++i) {
        auto* c = dynamic_cast<ColumnView*>(children_[i]);
        if (c == nullptr) continue;
        if (!contracted(c)) {
            run = 0;
            c->set_contracted_width(4.0);
            continue;
        }
        ++run;
        const bool next = i + 1 < children_.size() && contracted(children_[i + 1]);
        const bool after_next = i + 2 < children_.size() && contracted(children_[i + 2]);
        double w = 0.0;
        // Contracted runs of two or three columns get 4 units each. A run of five gets 4, 8, 0, 0,
        // 4: the second carries the marker, and the later middle ones take no room.
        if (run == 1 || !next) w = 4.0;
        else if (run == 2) w = after_next ? 8.0 : 4.0;
        c->set_contracted_width(w);
    }
    // Origins are set only after all the contracted widths, because each column starts where the
    // widths before it end. A column is laid out before its width is read.
    double x = origin_.x;
    for (SubColumnView* c : children_) {
        c->set_origin(Vector2(x, origin_.y));
        if (auto* cv = dynamic_cast<ColumnView*>(c)) cv->layout_children();
        x += c->inq_width();
    }
    // The pinned column is moved after the loop, so the others keep the places they were given. It
    // follows the canvas's horizontal scroll and thus stays at the left edge; on paper there is no
    // scroll, and it stands at 1.
    if (auto* pinned = dynamic_cast<ColumnView*>(pinned_column())) {
        const double view_x = inq_canvas() != nullptr && !printing_ ? inq_canvas()->inq_origin().x : 0.0;
        pinned->set_origin(Vector2(view_x + 1.0, origin_.y));
        pinned->layout_children();
    }
    double total = 0.0;
    for (SubColumnView* c : children_) total += c->inq_width();
    set_width(total);
}

// The tallest need among the columns, or 0 without any. It only reports: raising the rows is left
// to the caller.
double XSheetView::inq_needed_row_height() {
    double h = 0.0;
    for (SubColumnView* c : children_)
        if (auto* cv = dynamic_cast<ColumnView*>(c)) h = std::max(h, cv->inq_needed_row_height());
    return h;
}

void XSheetView::fit_to_canvas() {
    GraphicCanvas* canvas = inq_canvas();
    if (canvas == nullptr) return;
    const QORRectangle world = canvas->inq_world_rect();
    const int c = static_cast<int>(std::floor(world.height() / row_height_)) - inq_header_rows();
    bool relayout = false;
    // If fewer rows remain below the first frame than the canvas can hold, the sheet is pulled
    // back. With 40 frames, no trailing rows, room for 8 and first frame 35, 40 - 35 + 1 = 6 rows
    // remain, so the first frame becomes 40 - 8 = 32. A canvas without room for a frame row leaves
    // the scroll alone.
    if (c > 0 && inq_frame_count() + inq_trailing_rows() - first_frame_ + 1 < c) {
        set_first_frame_value(std::max(inq_frame_count() - c, 1));
        relayout = true;
    }
    const Vector2 origin(1.0, world.max_y() - 2.0);
    if (origin.x != origin_.x || origin.y != origin_.y) relayout = true;
    origin_ = origin;
    if (relayout) {
        layout_children();
        compute_bounds();
    }
}

void XSheetView::set_first_frame(int f) {
    // The upper limit first, then 1: a sheet shorter than the canvas shows from frame 1.
    f = std::min(f, inq_frame_count() + inq_trailing_rows() - inq_visible_rows());
    f = std::max(f, 1);
    if (f == first_frame_) return;
    first_frame_ = f;
    compute_bounds();
    if (GraphicCanvas* canvas = inq_canvas()) canvas->damage_rect(bounds());
}

// Turns a scroll bar position from 0 to 1 into a first frame. With 49 frame and trailing rows and
// 8 visible, 0.06 gives floor(41 * 0.06) + 1 = 3. Position 1.0 gives 42, which set_first_frame()
// cuts to 41.
void XSheetView::scroll_to_fraction(double x) {
    set_first_frame(static_cast<int>(std::floor((inq_trailing_rows() + inq_frame_count() - inq_visible_rows()) * x)) +
                    1);
}

double XSheetView::inq_scroll_fraction() const {
    const int v = inq_visible_rows();
    // With no visible frame rows the whole sheet serves as the divisor; a divisor of zero or less
    // gives position 0.
    const int den = v > 0 ? inq_frame_count() + inq_trailing_rows() - v
                          : inq_frame_count() + inq_trailing_rows() + inq_header_rows();
    return den > 0 ? static_cast<double>(first_frame_ - 1) / den : 0.0;
}

// In world units, not rows; negative when the canvas is taller than the sheet.
double XSheetView::inq_scroll_range() const {
    GraphicCanvas* canvas = inq_canvas();
    return inq_total_height() - (canvas != nullptr ? canvas->inq_world_rect().height() : 0.0);
}

void XSheetView::show_frame(int f) {
    const int v = inq_visible_rows();
    // A canvas with no frame rows (not yet sized) shows no frame: nothing to bring into view.
    if (v <= 0) return;
    // A frame already in view causes no scrolling, so moving the cursor within the canvas leaves
    // the sheet still.
    if (first_frame_ <= f && f <= first_frame_ + v - 1) return;
    const int h = inq_frame_count() + inq_trailing_rows() - v;
    // Puts the frame near the middle. With 8 visible of 40 rows, frame 20 gives first frame 16 and
    // a bar position of 15 / 32. The value is set directly, without the damage that
    // set_first_frame() asks for, so repainting is up to the caller.
    int c = f - v / 2;
    c = std::min(c, h + 1);
    c = std::max(c, 1);
    set_first_frame_value(c);
    compute_bounds();
    if (XSheetCanvas* canvas = inq_xsheet_canvas(); canvas != nullptr && canvas->scroller() != nullptr)
        canvas->scroller()->update_vertical_bar(h > 0 ? static_cast<double>(c - 1) / h : 0.0);
}

void XSheetView::scroll_by_key(int code) {
    const int v = inq_visible_rows();
    switch (code) {
    case 0x21: scroll_to_fraction(0.0); break;
    case 0x2A: scroll_to_fraction(1.0); break;
    // A page keeps three rows in common with the last one: with 8 visible rows the sheet moves by
    // 5, subject to the limits in set_first_frame().
    case 0x27: set_first_frame(first_frame_ - (v - 3)); break;
    case 0x29: set_first_frame(first_frame_ + v - 3); break;
    default: break;
    }
}

// ---- The cursor -------------------------------------------------------------

void XSheetView::set_current_frame(int f, bool redraw) {
    // Frames outside 1 to the frame count are ignored, not clamped. The current frame is ignored
    // too, so setting it again does not scroll it into view.
    if (f <= 0 || f == current_frame_ || f > inq_frame_count()) return;
    current_frame_ = f;
    if (XSheetViewHost* host = inq_host()) {
        CoverSheet* cover = host->inq_cover_sheet();
        // With a trimmed sheet the window is given the trimmed number, while the cursor itself
        // keeps counting in the sheet's own frames.
        TrimmedXSheetConverter* trims = cover != nullptr ? cover->trimmed_sheet() : nullptr;
        host->show_frame_number(trims != nullptr ? trims->to_trimmed(f) : f);
    }
    show_frame(f);
    if (redraw) refresh();
}

void XSheetView::set_current_view(SubColumnView* v, bool redraw) {
    SubColumnView* pinned = pinned_column();
    // The pinned column and its direct children never take the cursor; null is accepted and leaves
    // the cursor without a column.
    if (v == current_view_ || (v != nullptr && (v == pinned || v->inq_parent() == pinned))) return;
    current_view_ = v;
    if (redraw) refresh();
}

// Both parts move without repainting, so one refresh covers them. It runs even if neither part
// changed.
void XSheetView::set_current(int f, SubColumnView* v, bool redraw) {
    set_current_frame(f, false);
    set_current_view(v, false);
    if (redraw) refresh();
}

void XSheetView::sheet_shortened(int frames) {
    // A cursor past the new end is moved through the host, so the window takes part in the change.
    // This comes before the columns hear of the new length.
    if (frames < current_frame_)
        if (XSheetViewHost* host = inq_host()) host->make_frame_current(frames);
    ColumnView::sheet_shortened(frames);
}

// ---- Commands ---------------------------------------------------------------

void XSheetView::expand() {
    for (SubColumnView* c : children_) c->expand();
    SubColumnView::expand();
}

// Only the columns collapse; the sheet's own view is left as it is, unlike in expand().
void XSheetView::collapse(int target, int action) {
    for (SubColumnView* c : children_) c->collapse(target, action);
}

void XSheetView::set_centre_offset(double offset) {
    for (SubColumnView* c : children_) c->set_centre_offset(offset);
    refresh();
}

SubColumnView* XSheetView::first_selected_column() const {
    for (SubColumnView* c : children_)
        if (c->is_selected()) return c;
    return nullptr;
}

// The order matters: the bounds depend on the width that the layout sets, and the repaint on both.
void XSheetView::relayout_and_refresh() {
    layout_children();
    compute_bounds();
    refresh();
}

void XSheetView::ring_selected() {
    XSheet* sheet = xsheet();
    if (sheet == nullptr) return;
    // The cells are copied out of the selection because the record keeps its own list, which must
    // still hold when the selection changes later.
    std::vector<BaseCell*> cells;
    for (QORLinkOb* l = inq_key_selection()->items().head(); l != nullptr; l = l->next())
        if (auto* c = dynamic_cast<BaseCell*>(l->object())) cells.push_back(c);
    auto* change = new RingCellsUndo(std::move(cells));
    change->toggle();
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("xsheet/UndoRing"));
    refresh();
}

void XSheetView::empty_sheet() {
    XSheet* sheet = xsheet();
    if (sheet == nullptr) return;
    // The second choice is "base/Yes"; any other answer keeps the sheet.
    if (alert_choice3(QORMessage("xsheet/RemoveAllKeys"), QORMessage("xsheet/EmptyingXSheet"),
                      QORMessage("base/Cancel"), QORMessage("base/Yes")) != 0)
        return;
    // The keys are gathered before any is removed, since removal changes the columns' lists. Keys
    // that their column will not give up are left out.
    std::vector<KeyCell*> keys;
    for (KeyCell* k : sheet->list_key_cells())
        if (k->subcolumn() != nullptr && k->subcolumn()->can_remove_key(k)) keys.push_back(k);
    for (KeyCell* k : keys) {
        // Editing ends while the key is still in its column.
        if (SubColumnView* view = view_of(k->subcolumn())) view->end_editing();
        auto* change = new RemoveKeyCellUndo(k);
        change->toggle();
        sheet->add_change(change);  // without a history the change goes at once
    }
    // Committed once, after the loop, so that a single undo brings all the removed keys back.
    sheet->commit_changes(QORMessage("xsheet/UndoEmptyXSheet"));
    refresh();
}

// These three commands act on the selected keys, not on the cursor's frame, and differ only in the
// interpolation mode they set.
void XSheetView::set_blank() { inq_key_selection()->set_interpolation(kKeyOwnFrame); }
void XSheetView::set_hold() { inq_key_selection()->set_interpolation(kKeyHold); }
void XSheetView::set_inbetween() { inq_key_selection()->set_interpolation(kKeyInterpolate); }

// The argument picks the columns to work on: true the selected ones, false all the others. In
// them, sub-columns without keys are hidden. Each changed column is refreshed, but the sheet is
// laid out once at the end, and only if something was hidden.
void XSheetView::hide_empty(bool selected) {
    bool hidden = false;
    for (SubColumnView* c : children_) {
        auto* column = dynamic_cast<ColumnView*>(c);
        if (column == nullptr || column->is_selected() != selected) continue;
        bool changed = false;
        for (SubColumnView* child : column->children()) {
            SubColumn* s = child->subcolumn();
            if (s == nullptr || !s->keys().is_empty() || (s->display() & 1) != 0) continue;
            child->hide();
            changed = true;
        }
        if (changed) column->refresh();
        hidden = hidden || changed;
    }
    if (hidden) relayout_and_refresh();
}

// Brings back every hidden sub-column of the selected columns, whether or not it has keys.
void XSheetView::show_hidden_in_selection() {
    bool shown = false;
    for (SubColumnView* c : children_) {
        auto* column = dynamic_cast<ColumnView*>(c);
        if (column == nullptr || !column->is_selected()) continue;
        bool changed = false;
        for (SubColumnView* child : column->children()) {
            if (child->subcolumn() == nullptr || (child->subcolumn()->display() & 1) == 0) continue;
            child->expand();
            changed = true;
        }
        if (changed) column->refresh();
        shown = shown || changed;
    }
    if (shown) relayout_and_refresh();
}

// Returns the frame of the cell found, -1 when a whole column was found, and 0 for no match.
// Option bit 1 searches forwards, and bit 8 looks for columns instead of cells.
int XSheetView::find(const QORString& text, int options) {
    XSheet* sheet = xsheet();
    if (sheet == nullptr) return 0;
    const bool forwards = (options & 1) != 0;
    std::vector<SubColumn*> columns;
    for (QORLinkOb* l = sheet->tracks().head(); l != nullptr; l = l->next())
        columns.push_back(static_cast<SubColumn*>(l->object()));
    XSheetCanvas* canvas = inq_xsheet_canvas();
    if ((options & 8) != 0) {
        SubColumnView* from = first_selected_column();
        const int n = static_cast<int>(columns.size());
        int start = forwards ? 0 : n - 1;
        if (from != nullptr) {
            // The search begins beside the first selected column and does not wrap. With five
            // columns and index 2 selected, it tries 3 and 4 forwards, or 1 and 0 backwards.
            // Without a selection it begins at the near end.
            const auto at = std::find(columns.begin(), columns.end(), from->subcolumn()) - columns.begin();
            start = static_cast<int>(forwards ? at + 1 : at - 1);
        }
        for (int i = start; i >= 0 && i < n; i += forwards ? 1 : -1) {
            if (columns[static_cast<std::size_t>(i)]->find_text(text, 0, options) == 0) continue;
            SubColumnView* view = view_of(columns[static_cast<std::size_t>(i)]);
            if (view == nullptr) return 0;
            if (canvas != nullptr) canvas->clear_selection();
            view->set_selected(true);
            if (canvas != nullptr) canvas->select(view);
            view->expand();
            relayout_and_refresh();
            if (canvas != nullptr) canvas->scroll_to_show(view->bounds());
            return -1;
        }
        return 0;
    }
    // Cells are looked for in all the columns, or only in the column selection when some column is
    // selected.
    std::vector<SubColumn*> search = columns;
    if (first_selected_column() != nullptr) {
        search.clear();
        for (QORLinkOb* l = inq_column_selection()->items().head(); l != nullptr; l = l->next())
            if (auto* s = dynamic_cast<SubColumn*>(l->object())) search.push_back(s);
    }
    // Starting one frame beyond the cursor lets a repeated search move on, because a match becomes
    // the new cursor position.
    const int start = forwards ? current_frame_ + 1 : current_frame_ - 1;
    int best = forwards ? 10000000 : -10000000;
    SubColumn* found = nullptr;
    for (SubColumn* s : search) {
        const int f = s->find_text(text, start, options);
        if (f == 0) continue;
        // The match nearest to the cursor wins across the columns. Forwards from frame 10, matches
        // at 14 and 12 give 12; backwards, 3 and 7 give 7. On a tie the column searched first is
        // kept.
        if (forwards ? f < best : f > best) {
            best = f;
            found = s;
        }
    }
    SubColumnView* view = found != nullptr ? view_of(found) : nullptr;
    if (view == nullptr) return 0;
    view->expand();
    relayout_and_refresh();
    set_current(best, view, true);
    if (canvas != nullptr) canvas->scroll_to_show(view->bounds());
    return best;
}

void XSheetView::order_columns_by_graph() {
    if (!KaldraColourPrefs::instance().auto_column_order()) return;
    XSheetViewHost* host = inq_host();
    CNodeGraph* graph = host != nullptr ? host->inq_graph() : nullptr;
    if (graph == nullptr) return;
    for (Column* column : XSNode::graph_columns(*graph)) {
        SubColumnView* view = view_of(column);
        auto it = std::find(children_.begin(), children_.end(), view);
        if (view == nullptr || it == children_.end()) continue;
        // Moving each graph column to the back in turn leaves them last, in graph order, with the
        // other columns in front in their old order. Children A, B, C, D with graph order C, A
        // become B, D, C, A.
        children_.erase(it);
        children_.push_back(view);
    }
    write_child_order();
    relayout_and_refresh();
}

bool XSheetView::on_end_line(const Vector2& p) const {
    const QORRectangle& b = const_cast<XSheetView*>(this)->bounds();
    if (!b.contains(p)) return false;
    // Distance from the top of the sheet down to the line under the last frame, with the trailing
    // rows below it. With 2 header rows, 40 frames and first frame 11 it is 32 row heights.
    const double h = (inq_header_rows() + inq_frame_count() + 1 - first_frame_) * row_height_;
    GraphicCanvas* canvas = inq_canvas();
    const double s = canvas != nullptr ? canvas->inq_scale() : 1.0;
    const double below = b.max_y() - p.y;
    // Closed at both ends: pointer positions fall on whole pixels, and an open
    // band one pixel high would hold none of them.
    return below >= h && below <= h + std::sqrt(s);
}

// ---- Drawing ----------------------------------------------------------------

void XSheetView::draw_cell_backgrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    const QORRectangle c = clip_of(p);
    // Fills one row across the sheet, cut to the clip at the sides; a row wholly above or below
    // the clip is skipped.
    auto fill_row = [&](int f) {
        QORRectangle r;
        inq_row_rect(r, f);
        const double x0 = std::max(r.min_x(), c.min_x()) - 2.0, x1 = std::min(r.max_x(), c.max_x());
        if (x1 > x0 && r.max_y() >= c.min_y() && r.min_y() <= c.max_y())
            p.fill_rectangle(x0, r.min_y(), x1 - x0, r.height() + 1.0);
    };
    XSheetViewHost* host = inq_host();
    CoverSheet* cover = host != nullptr ? host->inq_cover_sheet() : nullptr;
    if (TrimmedXSheetConverter* trims = cover != nullptr ? cover->trimmed_sheet() : nullptr) {
        const int last_shown = first_frame_ + inq_visible_rows();
        p.set_colour(KaldraColourPrefs::instance().colour_at(8, true));
        // Shades the frames trimmed off at both ends, as far as they are in view. With 40 frames,
        // 3 trimmed at the start and 5 at the end, these are 1 to 3 and 36 to 40.
        for (int f = first_frame_; f <= std::min(trims->trim_start(), last_shown); ++f) fill_row(f);
        for (int f = std::max(inq_frame_count() - trims->trim_end() + 1, first_frame_);
             f <= std::min(inq_frame_count(), last_shown); ++f)
            fill_row(f);
    }
    // Painted after the trim shading, so the cursor's row shows even on a trimmed frame, and
    // before the columns' own backgrounds.
    if (current_frame_ >= first_frame_) {
        p.set_colour(KaldraColourPrefs::instance().selected_frames_colour());
        fill_row(current_frame_);
    }
    ColumnView::draw_cell_backgrounds(p, mode, offset);
}

void XSheetView::draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    draw_row_lines(p, mode, offset);
    for (SubColumnView* c : children_) c->draw_grid(p, mode, offset);
}

void XSheetView::draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    SubColumnView::draw_cell_foregrounds(p, mode, offset);
    SubColumnView* pinned = pinned_column();
    for (SubColumnView* c : children_)
        if (c != pinned) c->draw_cell_foregrounds(p, mode, offset);
}

void XSheetView::draw_in(const QORRectangle& clip) {
    if (GraphicCanvasPainter* p = inq_painter()) draw_sheet(*p, clip);
}

void XSheetView::draw_sheet(GraphicCanvasPainter& p, const QORRectangle& clip) {
    if (!printing_ || page_info_ == nullptr) return draw_passes(p, clip);
    // The band is taken from a copy; the label below is placed against the full clip.
    QORRectangle area = clip;
    page_info_->reserve_band(area);
    // Lines that views draw whole (holds running on past the page) stop at the band too.
    const QORRectangle d = p.world_to_canvas_rect(area);
    // Rounded outwards to whole pixels, so 10.3 to 20.6 becomes 10 to 21. The min and max allow
    // for a conversion that turns an axis round.
    const double x0 = std::floor(std::min(d.min_x(), d.max_x())), y0 = std::floor(std::min(d.min_y(), d.max_y()));
    const double x1 = std::ceil(std::max(d.min_x(), d.max_x())), y1 = std::ceil(std::max(d.min_y(), d.max_y()));
    p.set_clip_rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    draw_passes(p, area);
    // The clip has to go before the label is drawn, or the label would be cut off in the band kept
    // free for it.
    p.clear_clip_rect();
    QORString label;
    page_info_->page_label(label, clip);
    Vector2 at;
    page_info_->label_position(at, label, clip);
    p.set_drawing_area(clip);
    p.set_grey(0.0);
    p.set_font(XSheetTextStyle::label_style().font());
    p.string_show(at.x, at.y, label);
}

void XSheetView::draw_passes(GraphicCanvasPainter& p, const QORRectangle& clip) {
    p.set_drawing_area(clip);
    const int mode = printing_ ? 1 : 0;
    if (bounds().overlaps(clip)) {
        // Printed sheets get lines and cell contents but no backgrounds.
        if (!printing_) {
            draw_background(p, mode, nullptr);
            draw_cell_backgrounds(p, mode, nullptr);
        }
        draw_grid(p, mode, nullptr);
        draw_outline(p, mode, nullptr);
        draw_cell_foregrounds(p, mode, nullptr);
    }
    SubColumnView* pinned = pinned_column();
    if (pinned == nullptr) return;
    QORRectangle b = pinned->bounds();
    b = QORRectangle(std::max(b.min_y(), clip.min_y()), b.min_x(), std::min(b.max_y(), clip.max_y()), b.max_x());
    if (b.max_x() <= clip.min_x() || b.min_x() >= clip.max_x() || b.max_y() <= b.min_y()) return;
    // White covers the columns that have scrolled beneath the pinned one before it is drawn again
    // on top.
    p.set_grey(1.0);
    p.fill_rectangle_rect(b);
    if (!printing_) {
        pinned->draw_background(p, mode, nullptr);
        pinned->draw_cell_backgrounds(p, mode, nullptr);
    }
    // The row lines and the sheet's separators run on across the pinned column.
    p.set_drawing_area(QORRectangle(clip.min_y(), b.min_x(), clip.max_y(), b.max_x()));
    draw_row_lines(p, mode, nullptr);
    pinned->draw_outline(p, mode, nullptr);
    draw_separators(p, mode, nullptr);
    p.set_drawing_area(clip);
    pinned->draw_cell_foregrounds(p, mode, nullptr);
    // The cursor's red frame in the pinned column is for the screen only, and is left out when the
    // frame has scrolled off the top.
    if (current_frame_ >= first_frame_ && !printing_) {
        QORRectangle r;
        pinned->inq_row_rect(r, current_frame_);
        r = QORRectangle(r.min_y() + 1.0, r.min_x(), r.max_y(), r.max_x() - 2.0);
        p.set_colour(1.0, 0.0, 0.0);
        p.stroke_rectangle(r);
    }
}

// ---- Clicks and key drags ------------------------------------------------------

void XSheetView::select_key(KeyCell* key, bool on) {
    // Keeps the cell view's selected mark and the key selection in step. A key without a cell view
    // at its own frame changes neither.
    SubColumnView* view = key != nullptr ? view_of(key->subcolumn()) : nullptr;
    KeyCellView* cell = view != nullptr ? view->find_cell_view(key->frame()) : nullptr;
    if (cell == nullptr) return;
    cell->set_selected(on);
    if (on) inq_key_selection()->add(key);
    else inq_key_selection()->remove(key);
    view->refresh();
}

void XSheetView::deselect_keys() {
    // Copied first, because select_key() takes each key out of the list being walked.
    std::vector<KeyCell*> keys;
    for (QORLinkOb* l = inq_key_selection()->items().head(); l != nullptr; l = l->next())
        if (auto* k = dynamic_cast<KeyCell*>(l->object())) keys.push_back(k);
    for (KeyCell* k : keys) select_key(k, false);
}
