/*
 * Records an edit to one key's curve, interpolation mode or step so that it can switch between the
 * old and new value, and flips a flag on a set of cells for a second kind of change. The old value
 * is read in the constructor, so the record must be built while the key still holds it.
 */
#include "KeyTimingUndo.h"

#include "BaseCell.h"
#include "Fairing.h"
#include "KeyCell.h"

KeyTimingUndo::KeyTimingUndo(KeyCell* key, const Fairing& curve)
    : Change(true), key_(key), kind_(kCurve), new_curve_(std::make_unique<Fairing>(curve)) {
    if (key_ != nullptr && key_->fairing() != nullptr) old_curve_ = std::make_unique<Fairing>(*key_->fairing());
}

KeyTimingUndo::KeyTimingUndo(KeyCell* key, Kind kind, int value)
    : Change(true), key_(key), kind_(kind), new_value_(value) {
    if (key_ != nullptr) old_value_ = kind == kMode ? key_->mode() : key_->step();
}

KeyTimingUndo::~KeyTimingUndo() = default;

// revert installs the new value and apply the old one.
void KeyTimingUndo::revert() { set(true); }
void KeyTimingUndo::apply() { set(false); }

void KeyTimingUndo::set(bool to_new) {
    if (key_ == nullptr) return;
    switch (kind_) {
    case kCurve: {
        const Fairing* curve = to_new ? new_curve_.get() : old_curve_.get();
        if (curve == nullptr) return;
        // Overwriting in place keeps the key's own Fairing object.
        if (key_->fairing() != nullptr) curve->copy_to(*key_->fairing());
        else key_->set_fairing(new Fairing(*curve));
        key_->retime();
        break;
    }
    case kMode: key_->set_interpolation_mode(to_new ? new_value_ : old_value_); break;
    case kSampling: key_->set_step(to_new ? new_value_ : old_value_); break;
    }
    key_->changed();
}

RingCellsUndo::RingCellsUndo(std::vector<BaseCell*> cells) : Change(false), cells_(std::move(cells)) {}

void RingCellsUndo::toggle_marks() {
    for (BaseCell* c : cells_) c->toggle_flag();
}
