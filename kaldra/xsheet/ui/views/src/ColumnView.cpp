/*
 * Shows a column as a row of child views, one for each sub-column, and passes drawing, hit
 * testing, selection and key moves on to them. The child list mirrors the column's track list:
 * attach_cell_views() and sync_children() bring the views in line with the tracks, while
 * write_child_order() carries the views' order back. Widths are asked from the children upwards,
 * and layout_children() then places them from left to right. Changes inside a nested column climb
 * through relayout_upwards(), so that the outermost column requests the layout.
 */
#include "ColumnView.h"

#include <algorithm>
#include <cmath>

#include "CNode.h"
#include "Column.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "QORLinkedList.h"
#include "Settings.h"
#include "XSheetCanvas.h"
#include "XSheetTextStyle.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"
#include "XSheetViewRegistry.h"

namespace {

// The value -1 stands for not read yet; reset_row_height_setting() puts it back, and the next
// extra_row_height() reads the setting again.
int& row_height_setting() {
    static int value = -1;
    return value;
}

// The extra height of a row over its tallest font: "XSheetRowHeight", read once.
int extra_row_height() {
    if (row_height_setting() < 0) row_height_setting() = defaults_int(QORString("XSheetRowHeight"), 5);
    return row_height_setting();
}

// Gives null both for a null pointer and for a plain sub-column, so callers need one test before
// they use the tracks.
Column* as_column(SubColumn* s) { return s != nullptr && s->is_column() ? static_cast<Column*>(s) : nullptr; }

}  // namespace

void ColumnView::reset_row_height_setting() { row_height_setting() = -1; }

ColumnView::ColumnView(SubColumn* column, SubColumnView* parent) : SubColumnView(column, parent) {}

ColumnView::~ColumnView() {
    // The column view owns its children; one that is to outlive it must leave through
    // remove_child() first.
    for (SubColumnView* c : children_) delete c;
}

void ColumnView::compute_bounds() {
    SubColumnView::compute_bounds();
    for (SubColumnView* c : children_) c->compute_bounds();
    bounds().set_min_x(origin_.x - 1.0);
}

void ColumnView::set_selected(bool b) {
    // Compared before the base call, which may overwrite selected_. The host hears only of a real
    // change, which also ends any echo when the host selects this view in return.
    const bool changed = b != selected_;
    SubColumnView::set_selected(b);
    if (!changed) return;
    CNode* node = subcolumn_ != nullptr ? subcolumn_->column_node() : nullptr;
    if (XSheetViewHost* host = node != nullptr ? inq_host() : nullptr) host->select_node(node, b);
}

void ColumnView::draw_cell_backgrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    SubColumnView::draw_cell_backgrounds(p, mode, offset);
    for (SubColumnView* c : children_) c->draw_cell_backgrounds(p, mode, offset);
}

void ColumnView::draw_background(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    SubColumnView::draw_background(p, mode, offset);
    for (SubColumnView* c : children_) c->draw_background(p, mode, offset);
}

void ColumnView::draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (!is_expanded()) return;
    for (SubColumnView* c : children_) c->draw_grid(p, mode, offset);
}

void ColumnView::draw_outline(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    if (is_expanded())
        for (SubColumnView* c : children_) c->draw_outline(p, mode, offset);
    draw_separators(p, mode, offset);
    // A column contracted to width 8 gets three vertical lines, each one unit wide, at offsets 3,
    // 5 and 7 from its origin.
    if (!is_contracted() || contracted_width_ != 8.0) return;
    const QORRectangle c = clip_of(p);
    // Y falls going down the sheet, so top is the larger value. With the origin at 100, three
    // header rows of which one is its own, and a row height of 10, the lines start at 100 - 2 * 10
    // = 80, or lower if the clip ends lower.
    const double top = std::min(origin_.y - (inq_header_rows() - inq_own_header_rows()) * inq_row_height(), c.max_y());
    const double bottom = std::max(bounds().min_y(), c.min_y());
    if (top <= bottom) return;
    const Vector2 o = offset != nullptr ? *offset : Vector2(0.0, 0.0);
    p.set_grey(0.0);
    for (double dx : {3.0, 5.0, 7.0}) p.fill_rectangle(origin_.x + dx + o.x, bottom + o.y, 1.0, top - bottom);
}

void ColumnView::draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) {
    SubColumnView::draw_cell_foregrounds(p, mode, offset);
    if (!is_expanded()) return;
    for (SubColumnView* c : children_) c->draw_cell_foregrounds(p, mode, offset);
}

QORColour ColumnView::inq_separator_colour(int mode) const { return mode == 1 ? QORColour(0.5) : QORColour(0.0); }

QORColour ColumnView::inq_selection_colour(int mode) const {
    if (is_contracted() && contracted_width_ == 8.0) return QORColour(1.0);
    return SubColumnView::inq_selection_colour(mode);
}

KeyCellView* ColumnView::cell_view_at(const Vector2& p) const {
    // Children are asked before the column itself, so the column's own cells answer only where no
    // child has a cell view.
    for (SubColumnView* c : children_)
        if (KeyCellView* v = c->cell_view_at(p)) return v;
    return SubColumnView::cell_view_at(p);
}

void ColumnView::cell_ref_at(CellRef& out, const Vector2& p) {
    // A miss clears the result, because the parent's loop reads a null view as "not in this child"
    // and goes on to the next one.
    if (!bounds().contains(p)) {
        out = CellRef{};
        return;
    }
    for (SubColumnView* c : children_) {
        c->cell_ref_at(out, p);
        if (out.view == nullptr) continue;
        // A header row of the column's own (its name) above the child's cells.
        if (out.cell == nullptr) {
            CellRef own;
            SubColumnView::cell_ref_at(own, p);
            if (own.cell != nullptr) out = own;
        }
        return;
    }
    SubColumnView::cell_ref_at(out, p);
}

void ColumnView::attach_cell_views() {
    if (Column* column = as_column(subcolumn_)) {
        // A track whose view is already a child keeps that view; any other track gets a new one,
        // added after the last child. This makes the call repeatable without doubling the
        // children.
        for (QORLinkOb* l = column->tracks().head(); l != nullptr; l = l->next()) {
            auto* sub = static_cast<SubColumn*>(l->object());
            SubColumnView* view = view_of(sub);
            if (view != nullptr && std::find(children_.begin(), children_.end(), view) != children_.end()) {
                // Added only while it is on no canvas, so a view that stayed there is not added a
                // second time.
                if (GraphicCanvas* canvas = inq_canvas(); canvas != nullptr && view->inq_canvas() == nullptr)
                    canvas->add_graphic(view);
                view->attach_cell_views();
                continue;
            }
            if (SubColumnView* made = make_child_view(sub))
                add_child(made, false, children_.empty() ? nullptr : children_.back());
        }
    }
    SubColumnView::attach_cell_views();
}

void ColumnView::take_child_off_canvas(SubColumnView* child) {
    child->detach_cell_views();
    // Fetched before the detach, since the child needs it for both steps below. The selection is
    // dropped on the view and on the canvas while the child is still attached, so that the canvas
    // does not keep a selected view that the caller may delete next.
    GraphicCanvas* canvas = child->inq_canvas();
    if (child->is_selected()) {
        child->set_selected(false);
        if (canvas != nullptr) canvas->deselect(child);
    }
    if (canvas != nullptr) canvas->detach_graphic(child);
}

void ColumnView::detach_cell_views() {
    for (SubColumnView* c : children_) take_child_off_canvas(c);
    SubColumnView::detach_cell_views();
}

double ColumnView::inq_needed_width() {
    // Contracted is tested before hidden, so a contracted column keeps its contracted width even
    // when it is also hidden.
    if (is_contracted()) return contracted_width_;
    if (is_hidden()) return 0.0;
    double sum = 0.0;
    for (SubColumnView* c : children_) sum += c->inq_needed_width();
    // A column whose children take no room still gets a width of 4.
    if (sum == 0.0) sum = 4.0;
    double w = std::max(sum, SubColumnView::inq_needed_width());
    const QORString* name = subcolumn_ != nullptr ? subcolumn_->name() : nullptr;
    const QORString text = name != nullptr ? *name : QORString();
    // Measuring text is repeated only when the name differs from the one measured last or no width
    // is stored yet.
    if (text != name_text_ || name_width_ == 0.0) {
        name_text_ = text;
        name_width_ = inq_cell_font().inq_text_width(text, inq_canvas());
    }
    w = std::max(w, name_width_);
    // The widest of the three claims wins and its fraction is cut off: children of 20 and 30, a
    // base width of 40 and a name of 61.7 give 61.
    return std::trunc(w);
}

SubColumnView* ColumnView::inq_selected_view() {
    for (SubColumnView* c : children_)
        if (SubColumnView* v = c->inq_selected_view()) return v;
    return nullptr;
}

XSNodeColumnUI* ColumnView::inq_column_ui() {
    CNode* node = subcolumn_ != nullptr ? subcolumn_->column_node() : nullptr;
    return node != nullptr ? make_node_column_ui(node->class_name()) : nullptr;
}

void ColumnView::sheet_shortened(int frames) {
    for (SubColumnView* c : children_) c->sheet_shortened(frames);
}

void ColumnView::sheet_lengthened() {
    for (SubColumnView* c : children_) c->sheet_lengthened();
}

void ColumnView::deselect_cells() {
    for (SubColumnView* c : children_)
        if (c->is_selected()) c->deselect_cells();
}

void ColumnView::reset_refresh() {
    // The children are reset only when the bit of value 2 is set, so it has to be tested before
    // the state is cleared.
    if ((refresh_state_ & 2) != 0)
        for (SubColumnView* c : children_) c->reset_refresh();
    refresh_state_ = 0;
}

void ColumnView::collapse(int target, int action) {
    bool child_selected = false, child_fixed = false;
    for (SubColumnView* c : children_) {
        child_selected = child_selected || c->is_selected();
        child_fixed = child_fixed || !c->can_collapse();
    }
    // An unselected column stays open while a child is selected or cannot collapse, unless action
    // is negative. A selected column is held open only by a child that cannot collapse, and there
    // a negative action makes no difference.
    if (!selected_ && action >= 0 && (child_selected || child_fixed)) return;
    if (selected_ && child_fixed) return;
    SubColumnView::collapse(target, action);
}

void ColumnView::add_child(SubColumnView* view, bool request, SubColumnView* after) {
    if (view == nullptr) return;
    // The parent is set and the canvas joined before the cell views are attached and the width is
    // asked, because measuring text uses the canvas.
    view->set_parent(this);
    if (GraphicCanvas* canvas = inq_canvas()) canvas->add_graphic(view);
    auto at = std::find(children_.begin(), children_.end(), after);
    // A null or unknown predecessor puts the view at the end.
    if (after != nullptr && at != children_.end()) children_.insert(at + 1, view);
    else children_.push_back(view);
    view->attach_cell_views();
    view->set_width(view->inq_needed_width());
    if (request) request_layout();
    // The root is asked to raise its row height for the new child's font; the cast drops any
    // fraction, so 17.6 is passed as 17.
    if (XSheetCanvas* c = inq_xsheet_canvas(); c != nullptr && c->root_view() != nullptr)
        c->root_view()->raise_row_height(static_cast<int>(inq_needed_row_height()));
}

void ColumnView::add_child_for(SubColumn* subcolumn, bool request) {
    // Without a canvas no view is made here; attach_cell_views() makes one for the track later.
    if (inq_canvas() == nullptr) return;
    if (SubColumnView* view = make_child_view(subcolumn))
        add_child(view, request, children_.empty() ? nullptr : children_.back());
}

SubColumnView* ColumnView::make_child_view(SubColumn* subcolumn) {
    // Made without a parent, which add_child() sets.
    return subcolumn != nullptr ? make_subcolumn_view(subcolumn->class_name(), subcolumn, nullptr) : nullptr;
}

// The view is taken out but not deleted: ownership passes to the caller. A view that is not a
// child is left untouched.
void ColumnView::remove_child(SubColumnView* view) {
    auto it = std::find(children_.begin(), children_.end(), view);
    if (it == children_.end()) return;
    take_child_off_canvas(view);
    children_.erase(it);
    view->set_parent(nullptr);
    relayout_upwards();
}

void ColumnView::remove_child_for(SubColumn* subcolumn) {
    SubColumnView* view = view_of(subcolumn);
    // The view goes first, while the sub-column it points to still exists; then the sub-column is
    // taken out of the column and deleted as well.
    if (view != nullptr) {
        remove_child(view);
        delete view;
    }
    if (Column* column = as_column(subcolumn_)) delete column->remove_sub_column(subcolumn);
}

void ColumnView::relayout_upwards() {
    // Climbs until the parent is no ColumnView; only that topmost view requests the layout and
    // refreshes, once for the whole chain.
    if (auto* parent = dynamic_cast<ColumnView*>(parent_)) {
        parent->relayout_upwards();
        return;
    }
    request_layout();
    refresh();
}

void ColumnView::layout_children() {
    // When expanded, each child starts where the one before ends: with the origin at 100 and
    // widths 20 and 30, they stand at 100 and 120 and x ends at 150. When not expanded, x does not
    // advance, so the children share the origin and the width is the needed one.
    double x = origin_.x;
    const bool expanded = is_expanded();
    for (SubColumnView* c : children_) {
        c->set_origin(Vector2(x, origin_.y));
        // A nested column is laid out before its width is read below, because its own layout sets
        // that width.
        if (auto* column = dynamic_cast<ColumnView*>(c); column != nullptr && c->subcolumn() != nullptr &&
                                                         c->subcolumn()->is_column())
            column->layout_children();
        if (expanded) x += c->inq_width();
    }
    set_width(std::max(x - origin_.x, inq_needed_width()));
}

bool ColumnView::move_children(SubColumnView* child, const Vector2& point) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    const QORRectangle& b = child->bounds();
    // While the point is still over the dragged child nothing moves, so false means the order is
    // unchanged.
    if (point.x >= b.min_x() && point.x <= b.max_x()) return false;
    // The run: the child and its selected neighbours on either side.
    auto first = it, last = it;
    while (first != children_.begin() && (*(first - 1))->is_selected()) --first;
    while (last + 1 != children_.end() && (*(last + 1))->is_selected()) ++last;
    std::vector<SubColumnView*> run(first, last + 1);
    if (point.x > b.max_x()) {
        // A point beyond the child but not beyond its run has no place to move the run to.
        if (point.x <= (*last)->bounds().max_x()) return false;
        const auto index = first - children_.begin();
        // Example: A, B, C and D are each 10 wide from 0, and A is dragged to 25. With A out, C is
        // the first whose right edge, 30, passes 25, so the order becomes B, A, C, D.
        children_.erase(first, last + 1);
        // Before the first child after the run whose right edge passes the point.
        auto at = std::find_if(children_.begin() + index, children_.end(),
                               [&](SubColumnView* c) { return c->bounds().max_x() > point.x; });
        children_.insert(at, run.begin(), run.end());
    } else {
        if (point.x >= (*first)->bounds().min_x()) return false;
        // Kept as an index because the erase invalidates the iterators; the children before the
        // run keep their indices.
        const std::size_t index = static_cast<std::size_t>(first - children_.begin());
        children_.erase(first, last + 1);
        // After the nearest child before the run whose left edge is below the point.
        std::size_t at = 0;
        // Example with the same four: D dragged to 15 skips C, whose left edge is 20, and stops at
        // B with 10, giving A, B, D, C. If no left edge is below the point, the run goes to the
        // front.
        for (std::size_t i = index; i-- > 0;) {
            if (children_[i]->bounds().min_x() < point.x) {
                at = i + 1;
                break;
            }
        }
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    }
    // The bounds must follow the new order at once, as the next call compares its point with them.
    // Only views have moved so far; the column's tracks follow in write_child_order().
    layout_children();
    compute_bounds();
    return true;
}

void ColumnView::sync_children() {
    Column* column = as_column(subcolumn_);
    if (column == nullptr) return;
    // The old list serves as the set of views not yet claimed: each track that finds its view
    // there takes it out, and what remains at the end has no track in this column.
    std::vector<SubColumnView*> old = children_;
    children_.clear();
    for (QORLinkOb* l = column->tracks().head(); l != nullptr; l = l->next()) {
        auto* sub = static_cast<SubColumn*>(l->object());
        SubColumnView* view = view_of(sub);
        auto kept = std::find(old.begin(), old.end(), view);
        if (view != nullptr && kept != old.end()) {
            old.erase(kept);
            children_.push_back(view);
            // A kept nested column may have changed inside, so it is synchronised too.
            if (auto* cv = dynamic_cast<ColumnView*>(view)) cv->sync_children();
        } else if (SubColumnView* made = make_child_view(sub)) {
            add_child(made, false, children_.empty() ? nullptr : children_.back());
        }
    }
    for (SubColumnView* gone : old) {
        take_child_off_canvas(gone);
        gone->set_parent(nullptr);
        if (gone->subcolumn() != nullptr && gone->subcolumn()->parent() != nullptr)
            if (Column* owner = as_column(gone->subcolumn()->parent())) delete owner->remove_sub_column(gone->subcolumn());
        delete gone;
    }
    column->refresh();
}

double ColumnView::inq_needed_row_height() {
    double tallest = 0.0;
    // Only direct children count: fonts of 10 and 12 with the default extra of 5 give 17, and a
    // column without children gives the extra alone.
    for (SubColumnView* c : children_) tallest = std::max(tallest, c->inq_cell_font().inq_height(inq_canvas()));
    return tallest + extra_row_height();
}

void ColumnView::write_child_order() {
    Column* column = as_column(subcolumn_);
    if (column == nullptr) return;
    SubColumn* after = nullptr;
    // Each sub-column is moved behind the one before it, the first with a null predecessor. For
    // views B, A, C the calls are (B, null), (A, B) and (C, A), which leaves the tracks in view
    // order.
    for (SubColumnView* c : children_) {
        column->move_sub_column(c->subcolumn(), after);
        after = c->subcolumn();
    }
    column->refresh();
}

bool ColumnView::can_move_selected_keys(int frames) {
    // Every part must agree before anything moves. move_selected_keys() makes no check of its own
    // here, so a caller has to ask this first to avoid a move that only some children can make.
    if (!SubColumnView::can_move_selected_keys(frames)) return false;
    for (SubColumnView* c : children_)
        if (!c->can_move_selected_keys(frames)) return false;
    return true;
}

void ColumnView::move_selected_keys(int frames) {
    SubColumnView::move_selected_keys(frames);
    for (SubColumnView* c : children_) c->move_selected_keys(frames);
}

KeyCellView* ColumnView::hold_end_at(const Vector2& p) {
    if (KeyCellView* v = SubColumnView::hold_end_at(p)) return v;
    for (SubColumnView* c : children_)
        if (KeyCellView* v = c->hold_end_at(p)) return v;
    return nullptr;
}

void ColumnView::select_cells_in(const QORRectangle& r, bool toggle) {
    SubColumnView::select_cells_in(r, toggle);
    // Cells of children that are not shown must not be picked up by the rectangle.
    if (!is_expanded()) return;
    for (SubColumnView* c : children_) c->select_cells_in(r, toggle);
}

void ColumnView::draw_moved_cells(GraphicCanvasPainter& p, int rows, int mode) {
    SubColumnView::draw_moved_cells(p, rows, mode);
    for (SubColumnView* c : children_) c->draw_moved_cells(p, rows, mode);
}

void ColumnView::restore_child_order(const std::vector<SubColumnView*>& order) {
    // An order recorded before children were added or removed is refused. Only pointers are
    // compared, so an entry whose view is gone is never followed. The size test comes first
    // because this form of is_permutation reads as many elements of children_ as order has.
    if (order.size() != children_.size() || !std::is_permutation(order.begin(), order.end(), children_.begin())) return;
    children_ = order;
    // The tracks are put in order before the layout, so that model and views agree when the outer
    // views are laid out again.
    write_child_order();
    layout_children();
    compute_bounds();
    relayout_upwards();
    refresh();
}
