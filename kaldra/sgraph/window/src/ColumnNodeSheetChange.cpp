/*
 * Takes a column out of an exposure sheet, or puts it back, together with its view in the sheet's
 * window. Taking it out first notes which column preceded it, or that it led the sheet; putting it
 * back reads that note, adds the column there and then brings the views into the sheet's order.
 */
#include "ColumnNodeSheetChange.h"

#include <algorithm>

#include "Column.h"
#include "ColumnView.h"
#include "QORLinkedList.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetCanvas.h"

ColumnNodeSheetChange::ColumnNodeSheetChange(Column* column, XSheet* sheet, bool done)
    : Change(done), column_(column), sheet_(sheet) {}

ColumnView* ColumnNodeSheetChange::sheet_view() const {
    auto* view = dynamic_cast<ColumnView*>(SubColumnView::view_of(sheet_));
    // A view without a canvas counts as none, so both directions then change the sheet alone.
    return view != nullptr && view->inq_canvas() != nullptr ? view : nullptr;
}

void ColumnNodeSheetChange::remember_place() {
    if (const QORLinkOb* link = sheet_->tracks().find_link(column_)) {
        after_ = link->prev() != nullptr ? dynamic_cast<Column*>(link->prev()->object()) : nullptr;
        first_ = link->prev() == nullptr;
        return;
    }
    // Already out of the sheet (the node left the graph first): its view still
    // stands where the column was.
    ColumnView* root = sheet_view();
    SubColumnView* own = SubColumnView::view_of(column_);
    if (root == nullptr || own == nullptr) return;
    const auto& children = root->children();
    auto at = std::find(children.begin(), children.end(), own);
    if (at == children.end()) return;
    first_ = at == children.begin();
    after_ = first_ ? nullptr : dynamic_cast<Column*>((*(at - 1))->subcolumn());
}

void ColumnNodeSheetChange::revert() {
    if (column_ == nullptr || sheet_ == nullptr) return;
    if (column_->parent() == nullptr) {
        const bool placed = after_ != nullptr && sheet_->tracks().find_link(after_) != nullptr;
        if (!sheet_->add_column(column_, placed ? after_ : nullptr)) return;
        // after_ is null both for a leading column and when no preceding one could be noted, so
        // first_ marks the leading case and asks for the move.
        if (first_) sheet_->move_column(column_, nullptr);
    }
    if (ColumnView* root = sheet_view()) {
        // The views follow the sheet's order: the column's is made in its place.
        root->sync_children();
        root->relayout_upwards();
        SubColumnView* own = SubColumnView::view_of(column_);
        if (XSheetCanvas* canvas = root->inq_xsheet_canvas(); canvas != nullptr && own != nullptr)
            canvas->scroll_to_show(own->bounds());
    }
}

void ColumnNodeSheetChange::apply() {
    if (column_ == nullptr || sheet_ == nullptr) return;
    // Has to run before the view is deleted and the column removed, since the place is read from
    // one or the other.
    remember_place();
    ColumnView* root = sheet_view();
    if (SubColumnView* own = SubColumnView::view_of(column_); own != nullptr && root != nullptr) {
        root->remove_child(own);
        delete own;
    }
    if (column_->parent() == sheet_) sheet_->remove_column(column_);
}
