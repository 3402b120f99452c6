/*
 * Brackets key changes to one sub-column in a batch and refreshes its view when the batch ends.
 */
#include "KeyBatchUndo.h"

#include "SubColumn.h"
#include "SubColumnView.h"

void KeyBatchUndo::begin() {
    if (subcolumn_ != nullptr) subcolumn_->begin_batch();
}

void KeyBatchUndo::end() {
    if (subcolumn_ == nullptr) return;
    subcolumn_->end_batch();
    if (SubColumnView* view = SubColumnView::view_of(subcolumn_)) view->refresh();
}
