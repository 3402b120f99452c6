/*
 * Undoable switch of a numeric key's ratio link, which keeps the detached link so that a later
 * switch back restores that same link.
 */
#include "KeyRatioedChange.h"

#include "EvaluationLock.h"
#include "NumericKeyCell.h"
#include "NumericViews.h"
#include "RatioLink.h"
#include "SubColumn.h"

// Nothing is switched on construction; data_ owns a link only while it is off the key.
KeyRatioedChange::KeyRatioedChange(NumericKeyCell* key, bool ratioed) : Change(false), key_(key), ratioed_(ratioed) {}

KeyRatioedChange::~KeyRatioedChange() { delete data_; }

void KeyRatioedChange::set(bool ratioed) {
    if (key_ == nullptr) return;
    {
        EvaluationLockHold hold;
        if (ratioed && key_->ratio_link() == nullptr) {
            if (data_ != nullptr) {
                key_->set_ratio_link(data_);
                // Ownership has passed to the key, so the pointer is cleared to keep the
                // destructor from deleting a link in use.
                data_ = nullptr;
            } else {
                key_->set_ratio_linked(true);
            }
        } else if (!ratioed && key_->ratio_link() != nullptr) {
            delete data_;
            data_ = key_->take_ratio_link();
        }
        key_->retime();
        if (SubColumn* track = key_->subcolumn()) track->invalidate_all();
    }
    if (auto* view = dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(key_->subcolumn())))
        view->value_edited();
}
