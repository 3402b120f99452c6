/*
 * Takes a key out of its sub-column and puts it back, handing ownership over each time. While the
 * key is out, owns_ is true and this object must delete the key and its view; while it is in, the
 * sub-column and its view hold them. The previous key's curve is saved too, so that it can be
 * restored along with the key.
 */
#include "RemoveKeyCellUndo.h"

#include "Fairing.h"
#include "KeyCell.h"
#include "KeyCellView.h"
#include "SubColumn.h"
#include "SubColumnView.h"

RemoveKeyCellUndo::RemoveKeyCellUndo(KeyCell* key)
    : Change(false), key_(key), subcolumn_(key != nullptr ? key->subcolumn() : nullptr),
      frame_(key != nullptr ? key->frame() : 0) {
    KeyCell* previous = key != nullptr ? key->previous_key() : nullptr;
    if (previous != nullptr && previous->fairing() != nullptr)
        previous_curve_ = std::make_unique<Fairing>(*previous->fairing());
}

// For a key already inserted: previous_before is the previous key's curve from before the
// insertion, and the curve it has now is kept for putting the key back.
RemoveKeyCellUndo::RemoveKeyCellUndo(KeyCell* added, std::unique_ptr<Fairing> previous_before)
    : Change(false), key_(added), subcolumn_(added != nullptr ? added->subcolumn() : nullptr),
      frame_(added != nullptr ? added->frame() : 0), previous_curve_(std::move(previous_before)) {
    KeyCell* previous = added != nullptr ? added->previous_key() : nullptr;
    if (previous_curve_ != nullptr && previous != nullptr && previous->fairing() != nullptr)
        previous_after_ = std::make_unique<Fairing>(*previous->fairing());
}

RemoveKeyCellUndo::~RemoveKeyCellUndo() {
    if (!owns_) return;
    delete view_;
    delete key_;
}

void RemoveKeyCellUndo::apply() {
    if (owns_ || key_ == nullptr || subcolumn_ == nullptr) return;
    if (SubColumnView* view = SubColumnView::view_of(subcolumn_)) view_ = view->remove_cell_view(key_);
    // Looked up before the removal, while key_ still has its neighbours.
    KeyCell* previous = key_->previous_key();
    subcolumn_->remove_key_cell(key_);
    owns_ = true;
    if (previous_after_ != nullptr && previous != nullptr && previous->fairing() != nullptr) {
        previous_curve_->copy_to(*previous->fairing());
        previous->retime();
    }
}

void RemoveKeyCellUndo::revert() {
    if (!owns_ || key_ == nullptr || subcolumn_ == nullptr) return;
    subcolumn_->insert_key_cell(key_, frame_);
    owns_ = false;
    KeyCell* previous = key_->previous_key();
    // An added key brings back the curve from after its insertion, a deleted one the curve from
    // before its deletion.
    const Fairing* kept = previous_after_ != nullptr ? previous_after_.get() : previous_curve_.get();
    if (previous != nullptr && kept != nullptr && previous->fairing() != nullptr) {
        kept->copy_to(*previous->fairing());
        previous->retime();
    }
    if (SubColumnView* view = SubColumnView::view_of(subcolumn_)) {
        if (view_ != nullptr) view->add_cell_view(key_, view_);
        // A batch's end refreshes the view once for all its keys.
        if (!subcolumn_->in_batch()) view->refresh();
    } else {
        delete view_;
    }
    view_ = nullptr;
}
