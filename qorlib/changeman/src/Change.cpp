/*
 * Flips a recorded change between done and undone; the dirty-flag change clears its target's flag
 * on apply, sets it on revert, and does nothing without a target.
 */
#include "Change.h"

#include "DirtyableOb.h"

Change::~Change() = default;

void Change::toggle() {
    if (done_) revert();
    else apply();
    done_ = !done_;
}

DirtyFlagChange::DirtyFlagChange(VDirtyableOb* target, bool became_dirty)
    : Change(!became_dirty), target_(target) {}

void DirtyFlagChange::apply() {
    if (target_ != nullptr) target_->set_flag(false);
}

void DirtyFlagChange::revert() {
    if (target_ != nullptr) target_->set_flag(true);
}
