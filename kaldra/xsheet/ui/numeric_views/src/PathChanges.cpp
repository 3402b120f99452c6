/*
 * Undoable edits for a numeric column whose policy is a path: exchanging its curve, binding a key
 * to a bead, and placing a key along the curve. Each file_ function builds a change on the heap
 * and passes it to file(), which toggles it and then adds it to the column's sheet. The curve and
 * bead changes hold the state that is not live and swap it with the live one, so a second exchange
 * restores what the first replaced. Key positions are worked out again after such a swap.
 */
#include "PathChanges.h"

#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "PathKeyCell.h"
#include "PathNumericColumnPolicy.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "XSheet.h"

namespace {

PathNumericColumnPolicy* policy_of(NumericSubColumn* path) {
    return path != nullptr ? dynamic_cast<PathNumericColumnPolicy*>(path->policy()) : nullptr;
}

void refresh_view(NumericSubColumn* path) {
    if (auto* view = dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(path))) view->value_edited();
}

XSheet* sheet_of(SubColumn* track) { return track != nullptr ? dynamic_cast<XSheet*>(track->xsheet()) : nullptr; }

// Takes over the change: without a sheet it is deleted untoggled and the caller gets false,
// otherwise the sheet receives it already applied.
bool file(SubColumn* track, Change* change) {
    XSheet* sheet = sheet_of(track);
    if (sheet == nullptr) {
        delete change;
        return false;
    }
    change->toggle();
    sheet->add_change(change);
    return true;
}

}  // namespace

// A set curve is copied and its id kept, so exchange() can find the curve it replaces. A plain
// curve is made into a set curve by the policy. With remove, nothing is held and exchange() only
// takes the found curve out.
MovePathChange::MovePathChange(NumericSubColumn* path, const Squidge* curve, bool remove) : Change(false), path_(path) {
    auto* set_curve = dynamic_cast<const SetSquidge*>(curve);
    if (set_curve != nullptr) id_ = set_curve->get_id();
    if (remove || curve == nullptr) return;
    PathNumericColumnPolicy* policy = policy_of(path);
    if (set_curve != nullptr) held_ = set_curve->copy();
    else if (policy != nullptr) held_ = policy->curves()->make_set_curve(*curve);
}

MovePathChange::~MovePathChange() { delete held_; }

void MovePathChange::exchange() {
    PathNumericColumnPolicy* policy = policy_of(path_);
    if (policy == nullptr || policy->curves() == nullptr || policy->ids() == nullptr) return;
    SquidgeSet& curves = *policy->curves();
    SquidgeTable& ids = *policy->ids();
    const long set_id = curves.get_id();
    SetSquidge* found = id_ != 0 ? ids.find_squidge(id_, set_id) : nullptr;
    if (found != nullptr) {
        // The old curve leaves the table and the set before the held one enters, because both can
        // go by the same id.
        found->unregister_ids(ids, set_id, true);
        curves.remove_squidge(found);
    }
    if (held_ != nullptr) {
        curves.add_squidge(held_);
        held_->register_ids(ids, set_id);
        id_ = held_->get_id();
    }
    held_ = found;
    // The keys on the curve's beads take their positions from it again.
    for (BaseCell* c = path_->keys().head(); c != nullptr; c = c->next())
        if (auto* key = dynamic_cast<PathKeyCell*>(c)) key->retime();
    path_->invalidate_all();
    refresh_view(path_);
}

PathKeyBeadChange::PathKeyBeadChange(NumericSubColumn* path, PathKeyCell* key, long bead, bool bind)
    : Change(false), path_(path), key_(key), bead_(bind ? bead : 0) {}

void PathKeyBeadChange::exchange() {
    PathNumericColumnPolicy* policy = policy_of(path_);
    if (key_ == nullptr) return;
    // The policy drops the key while it still has its old bead id and takes it again only after
    // the new one is set; 0 means no bead.
    if (policy != nullptr && key_->bead_id() != 0) policy->remove_key(key_);
    const long old = key_->bead_id();
    key_->set_bead_id(bead_);
    if (policy != nullptr && bead_ != 0) policy->add_key(key_);
    bead_ = old;
    key_->retime();
    if (path_ != nullptr) path_->invalidate_all();
    refresh_view(path_);
}

PathKeyPositionChange::PathKeyPositionChange(PathKeyCell* key, double old_position, double new_position)
    : Change(false), key_(key), new_position_(new_position), old_position_(old_position) {}

void PathKeyPositionChange::set(double d) {
    if (key_ == nullptr) return;
    key_->place_at_distance(d);
    auto* path = dynamic_cast<NumericSubColumn*>(key_->subcolumn());
    if (path != nullptr) path->invalidate_all();
    refresh_view(path);
}

bool file_move_path_change(NumericSubColumn* path, const Squidge* curve, bool remove) {
    return policy_of(path) != nullptr && file(path, new MovePathChange(path, curve, remove));
}

bool file_path_key_bead_change(NumericSubColumn* path, PathKeyCell* key, long bead, bool bind) {
    return key != nullptr && file(path, new PathKeyBeadChange(path, key, bead, bind));
}

bool file_path_key_position_change(PathKeyCell* key, double old_position, double new_position) {
    return key != nullptr && file(key->subcolumn(), new PathKeyPositionChange(key, old_position, new_position));
}
