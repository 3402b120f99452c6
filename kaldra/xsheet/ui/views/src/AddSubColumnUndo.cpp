/*
 * Undo record that moves a sub-column, with its view, into and out of a column. revert appends the
 * detached sub-column after the column's last one, and apply takes it out again. Both go by owns_:
 * it is true while the sub-column is outside the column and this record must delete it, and false
 * while the column holds it, so repeating either step does nothing.
 */
#include "AddSubColumnUndo.h"

#include "Column.h"
#include "ColumnView.h"
#include "GraphicCanvas.h"
#include "QORLinkedList.h"
#include "XSheetCanvas.h"
#include "XSheetViewHost.h"

AddSubColumnUndo::AddSubColumnUndo(SubColumn* subcolumn, Column* column, bool owns)
    : Change(true), subcolumn_(subcolumn), column_(column), owns_(owns) {}

AddSubColumnUndo::~AddSubColumnUndo() {
    if (!owns_) return;
    // The view goes first, because it is looked up through the sub-column, which must still exist.
    delete SubColumnView::view_of(subcolumn_);
    delete subcolumn_;
}

void AddSubColumnUndo::revert() {
    if (!owns_ || column_ == nullptr || subcolumn_ == nullptr) return;
    const QORLinkOb* tail = column_->tracks().tail();
    if (!column_->add_sub_column(subcolumn_, tail != nullptr ? static_cast<SubColumn*>(tail->object()) : nullptr))
        return;
    owns_ = false;
    auto* view = dynamic_cast<ColumnView*>(SubColumnView::view_of(column_));
    SubColumnView* own = SubColumnView::view_of(subcolumn_);
    if (view == nullptr || view->inq_canvas() == nullptr) {
        // No window shows the column: a view kept from before has no owner left.
        if (own != nullptr && own->inq_parent() == nullptr) delete own;
        return;
    }
    if (own != nullptr) view->add_child(own, true, view->children().empty() ? nullptr : view->children().back());
    else view->add_child_for(subcolumn_, true);
    view->relayout_upwards();
    // Looked up again, since add_child_for may have made the view just now.
    own = SubColumnView::view_of(subcolumn_);
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas(); canvas != nullptr && own != nullptr)
        canvas->scroll_to_show(own->bounds());
}

void AddSubColumnUndo::apply() {
    if (owns_ || column_ == nullptr || subcolumn_ == nullptr) return;
    auto* view = dynamic_cast<ColumnView*>(SubColumnView::view_of(column_));
    SubColumnView* own = SubColumnView::view_of(subcolumn_);
    if (view != nullptr && own != nullptr) view->remove_child(own);
    if (column_->remove_sub_column(subcolumn_) != nullptr) owns_ = true;
}
