/*
 * Passes events from sets, curves and beads on to the path editor. Events from the path's side
 * update the working copy, and those from the working side are recorded in the path, which keeps
 * the two in step. When the path's set or one of its curves goes, the editor is told to forget the
 * cargo concerned.
 */
#include "DWPathCargo.h"

#include "DWPathEditor.h"
#include "SetSquidge.h"

void DWPathSetCargo::curve_added(SetSquidge* s) { owner_->path_squidge_added(s); }
void DWPathSetCargo::curve_removed(SetSquidge* s) { owner_->path_squidge_removed(s); }
void DWPathSetCargo::set_deleting() { owner_->forget_path_set_cargo(); }

void DWPathSquidgeCargo::curve_changed() { owner_->path_squidge_changed(squidge()); }
void DWPathSquidgeCargo::curve_reshaped() {
    // Only the curve's destructor reshapes a path curve under our cargo.
    if (squidge() != nullptr && squidge()->set() == nullptr) owner_->forget_path_squidge_cargo(this);
}

void DWWorkingSetCargo::curve_added(SetSquidge* s) { owner_->working_squidge_added(s); }
void DWWorkingSetCargo::bead_added(Bead* b) { owner_->working_bead_added(b); }
void DWWorkingSetCargo::bead_removing(Bead* b) { owner_->working_bead_removed(b); }
void DWWorkingSetCargo::edit_finished(const char* change_name) { owner_->edit_finished(change_name); }

void DWWorkingSquidgeCargo::curve_changed() { owner_->working_squidge_changed(squidge()); }
// For a working curve this event is handled as a removal.
void DWWorkingSquidgeCargo::curve_reshaped() { owner_->working_squidge_removed(squidge()); }
void DWWorkingSquidgeCargo::curve_event_a() { owner_->notify_owner(2); }
void DWWorkingSquidgeCargo::curve_event_b() { owner_->notify_owner(2); }
