/*
 * Swaps drawing columns in the sheet as one undoable change. apply() and revert() pair the two
 * lists by index and pass each pair to swap_drawing_track in opposite directions, while applied_
 * tells which list is in the sheet. The change owns the list that is out and deletes it, views
 * included, when it goes.
 */
#include "ReloadColumnsChange.h"

#include "CNodeInkPaint.h"
#include "Column.h"
#include "ColumnView.h"
#include "DopingSubColumn.h"
#include "EvaluationLock.h"
#include "QORLinkedList.h"
#include "XSheetViewRegistry.h"

ReloadColumnsChange::ReloadColumnsChange(std::vector<DopingSubColumn*> new_columns,
                                         std::vector<DopingSubColumn*> old_columns)
    : Change(true), new_columns_(std::move(new_columns)), old_columns_(std::move(old_columns)) {}

ReloadColumnsChange::~ReloadColumnsChange() {
    // What is out of the sheet: the old columns while applied, else the new.
    for (DopingSubColumn* c : applied_ ? old_columns_ : new_columns_) {
        // The view is found through its column, so it has to go first.
        delete SubColumnView::view_of(c);
        delete c;
    }
}

void ReloadColumnsChange::apply() {
    if (applied_) return;
    // Renders on the worker read the columns and the level.
    EvaluationLockHold hold;
    for (std::size_t i = 0; i < old_columns_.size() && i < new_columns_.size(); ++i)
        swap_drawing_track(old_columns_[i], new_columns_[i]);
    applied_ = true;
}

void ReloadColumnsChange::revert() {
    if (!applied_) return;
    EvaluationLockHold hold;
    for (std::size_t i = 0; i < old_columns_.size() && i < new_columns_.size(); ++i)
        swap_drawing_track(new_columns_[i], old_columns_[i]);
    applied_ = false;
}

SubColumnView* swap_drawing_track(DopingSubColumn* out, DopingSubColumn* in) {
    auto* column = dynamic_cast<Column*>(out->parent());
    if (column == nullptr) return nullptr;
    auto* node = dynamic_cast<CNodeInkPaint*>(out->level());
    auto* column_view = dynamic_cast<ColumnView*>(SubColumnView::view_of(column));
    SubColumnView* old_view = SubColumnView::view_of(out);
    SubColumnView* view = nullptr;
    // In right after the old one, so that it takes the old one's place.
    if (!column->add_sub_column(in, out)) return nullptr;
    // The old view outlives its removal and may come back on undo, so it must not leave selected.
    if (old_view != nullptr) {
        if (old_view->is_selected()) old_view->set_selected(false);
        old_view->deselect_cells();
    }
    // Without a canvas no view is made, but the columns are still swapped.
    if (column_view != nullptr && column_view->inq_canvas() != nullptr) {
        view = SubColumnView::view_of(in);
        // A column that was shown before still has its view, so undo and redo use it again.
        if (view == nullptr) view = make_subcolumn_view(in, nullptr);
        if (view != nullptr) column_view->add_child(view, true, old_view);
    }
    if (column_view != nullptr && old_view != nullptr) column_view->remove_child(old_view);
    column->remove_sub_column(out);
    if (node != nullptr) node->invalidate();
    if (column_view != nullptr) column_view->relayout_upwards();
    return view;
}
