/*
 * Gives knots and beads their ids, their place in the set's selection and their attachments to
 * other curves. The bead owns the attachment and deletes it, while the attached knot just refers
 * to it; either one's destruction has to undo the tie. Attaching and detaching also pass the free
 * and driven flags along the neighbouring knots, so that a curve knows which knots still move by
 * themselves. A refreshed bead updates its attachment, which is how a change on one curve reaches
 * the other. Elements read within a set leave their attachments for the set to settle.
 */
#include "SetElements.h"

#include <cmath>

#include "Cargo.h"
#include "QORClass.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "PendingReads.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(SetKnot, "Knot", 55)
QOR_DEFINE_CLASS(SetBead, "Bead", 55)
QOR_DEFINE_CLASS(InactiveKnot, "SetBead", 55)

namespace {

void skip_int(QORIStream& in) {
    int ignored = 0;
    in >> ignored;
}

// Attachments are stored from version 45 on, except in version 46 files.
bool stores_attachment(int v) { return v >= 45 && v != 46; }

// Null covers no knot, a curve of another kind and a curve in no set; the callers then skip the
// selection list and treat the element as editable.
SquidgeSet* set_of(const Knot* k) {
    auto* curve = k != nullptr ? dynamic_cast<SetSquidge*>(k->squidge()) : nullptr;
    return curve != nullptr ? curve->set() : nullptr;
}

}  // namespace

// ---- SetKnot ----

SetKnot::SetKnot(QORIStream& in) : Knot(in) {
    const int v = in.version();
    if (in.error() != 0) return;
    // Both tests can apply: version 19 holds two extra ints, version 25 one and version 40 none.
    if (v < 20) skip_int(in);
    if (v < 36) skip_int(in);
    in >> id_;
    if (in.error() != 0 || !stores_attachment(v)) return;
    const bool in_set = PendingReads::current() != nullptr;
    attachment_ = in_set ? read_reference<AttachBeadCargo>(in) : read_borrowed<AttachBeadCargo>(in);
    in >> attach_flags_;
    // Inside a set the attachment may still be being read; the set checks it.
    if (in.error() == 0 && attachment_ != nullptr && attachment_->knot() != this &&
        !(in_set && attachment_->knot() == nullptr))
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    // With the reference dropped, the destructor of a knot whose read failed does not try to
    // detach it.
    if (in.error() != 0) attachment_ = nullptr;
}

SetKnot::~SetKnot() {
    if (attachment_ == nullptr || read_pending()) return;
    // Removing the bead deletes the attachment, whose destructor calls detach on this knot and so
    // clears attachment_. That is why the pointer is tested again afterwards.
    if (SetSquidge* curve = set_curve()) curve->detach_knot(this);
    // Without a curve to remove the bead, the attachment just forgets the knot.
    if (attachment_ != nullptr) attachment_->clear_knot();
}

void SetKnot::storer(QOROStream& out) const {
    Knot::storer(out);
    out << id_;
    out << static_cast<const QORObject*>(attachment_);
    out << attach_flags_;
}

SetSquidge* SetKnot::set_curve() const { return dynamic_cast<SetSquidge*>(squidge()); }
SquidgeSet* SetKnot::inq_set() const { return set_of(this); }

bool SetKnot::select(bool toggle) {
    // The bead decides where an attached knot lies, so selecting it is refused and its present
    // state answered.
    if (attachment_ != nullptr) return is_selected();
    const bool was = is_selected();
    const bool now = BaseBeadKnot::select(toggle);
    if (SquidgeSet* set = inq_set()) {
        // The list changes just when the state does, so selecting a selected knot again does not
        // list it twice.
        if (now && !was) set->select_list().add_knot(this);
        if (!now && was) set->select_list().remove_knot(this);
    }
    return now;
}

void SetKnot::deselect() {
    if (is_selected()) {
        if (SquidgeSet* set = inq_set()) set->select_list().remove_knot(this);
    }
    BaseBeadKnot::deselect();
}

bool SetKnot::inq_editable() const {
    SquidgeSet* set = inq_set();
    return set == nullptr || set->inq_editable();
}

Bead* SetKnot::add_bead_at(double t) {
    if (beads() == nullptr) set_beads(new BeadList);
    auto* b = new SetBead(t, this);
    beads()->insert(b);
    // A bead that went in is either the head or has a predecessor; neither means insert did not
    // take it.
    if (b->prev() == nullptr && beads()->head() != b) {
        delete b;  // refused parameter: nobody would own it
        return nullptr;
    }
    return b;
}

// The curve makes the new knot, so that it is of the kind the curve uses. Id and attachment are
// left behind, unlike copy, which keeps the id.
Knot* SetKnot::clone() const {
    SetSquidge* curve = set_curve();
    Knot* k = curve != nullptr ? curve->make_knot(point(), in_handle(), out_handle())
                               : new SetKnot(point(), in_handle(), out_handle());
    if (tangent_broken()) k->set_tangent_broken();
    k->set_corner(corner());
    if (beads() != nullptr) k->set_beads(beads()->clone(k));
    return k;
}

// An end knot cannot become a point on a segment between two others, and an attached knot is still
// needed by its attachment.
bool SetKnot::inq_can_deactivate() const {
    return inq_has_two_neighbours() && attachment_ == nullptr && inq_editable();
}

SetKnot* SetKnot::duplicate() const { return new SetKnot(point(), in_handle(), out_handle()); }

Bead* SetKnot::add_inactive_knot(double t) {
    if (beads() == nullptr) set_beads(new BeadList);
    SetSquidge* curve = set_curve();
    // A curve can supply its own kind of inactive knot through the virtual call; a knot without
    // one gets the plain kind.
    Bead* b = curve != nullptr ? curve->make_inactive_knot(t, this) : new InactiveKnot(t, this);
    beads()->insert(b);
    if (b->prev() == nullptr && beads()->head() != b) {
        delete b;
        return nullptr;
    }
    return b;
}

// Ids are kept for knot and beads alike, so that an element can be found again by id in another
// copy of the set. Attachments and bead cargo are not taken along.
SetKnot* SetKnot::copy() const {
    auto* k = new SetKnot(point(), in_handle(), out_handle());
    k->id_ = id_;
    if (tangent_broken()) k->set_tangent_broken();
    k->set_corner(corner());
    if (beads() != nullptr) {
        for (Bead* b = beads()->head(); b != nullptr; b = b->next()) {
            SetBead* c = b->is_inactive_knot() ? new InactiveKnot(b->t(), nullptr) : new SetBead(b->t(), nullptr);
            if (auto* sb = dynamic_cast<SetBead*>(b)) c->set_id(sb->get_id());
            k->add_bead(c);
        }
    }
    return k;
}

// An id of 0 is replaced by a new one from the table, while an existing id is entered as it is.
// The beads follow under the same set id.
void SetKnot::register_ids(SquidgeTable& table, long set_id) {
    if (id_ != 0) {
        table.add_bead_knot(id_, set_id, this);
    } else {
        id_ = table.add_new_bead_knot(set_id, this);
    }
    if (beads() == nullptr) return;
    for (Bead* b = beads()->head(); b != nullptr; b = b->next()) {
        if (auto* sb = dynamic_cast<SetBead*>(b)) sb->register_ids(table, set_id);
    }
}

void SetKnot::unregister_ids(SquidgeTable& table, long set_id, bool keep) {
    // The row is looked up by the id, so it has to go before the id is cleared. With keep false
    // the id becomes 0 and the next registration gives a new one.
    table.remove_bead_knot(id_, set_id);
    if (!keep) id_ = 0;
    if (beads() == nullptr) return;
    for (Bead* b = beads()->head(); b != nullptr; b = b->next()) {
        if (auto* sb = dynamic_cast<SetBead*>(b)) sb->unregister_ids(table, set_id, keep);
    }
}

void SetKnot::curve_changed() {
    if (SetSquidge* curve = set_curve()) curve->changed();
}

// An anchor is a knot that is free or has an attachment. The walk ends at an open curve's end or
// on coming back to this knot: on a ring A, B, C it looks from A at C, then at B, and then gives
// up.
SetKnot* SetKnot::find_prev_anchor() const {
    for (Knot* k = prev(); k != nullptr && k != this; k = k->prev()) {
        auto* sk = dynamic_cast<SetKnot*>(k);
        if (sk != nullptr && ((sk->attach_flags_ & kFree) != 0 || sk->attachment_ != nullptr)) return sk;
    }
    return nullptr;
}

SetKnot* SetKnot::find_next_anchor() const {
    for (Knot* k = next(); k != nullptr && k != this; k = k->next()) {
        auto* sk = dynamic_cast<SetKnot*>(k);
        if (sk != nullptr && ((sk->attach_flags_ & kFree) != 0 || sk->attachment_ != nullptr)) return sk;
    }
    return nullptr;
}

namespace {

bool drive_from_neighbour(Knot* k) {
    auto* sk = dynamic_cast<SetKnot*>(k);
    // False ends the caller's walk: a knot that does not follow its neighbours, or has an
    // attachment of its own, shields those beyond it.
    if (sk == nullptr || (sk->attach_flags() & SetKnot::kFollows) == 0 || sk->attachment() != nullptr) return false;
    sk->set_attach_flags((sk->attach_flags() & ~SetKnot::kFree) | SetKnot::kDriven);
    return true;
}

}  // namespace

void SetKnot::attach(AttachBeadCargo* a) {
    attachment_ = a;
    attach_flags_ = (attach_flags_ & ~kFree) | kDriven;
    // The loop condition does the work, so the body is empty. If K3 is attached, K4 follows and K5
    // does not, then K4 becomes driven, and K5 and those after it stay as they are. The test
    // against this knot ends the walk on a closed curve.
    for (Knot* k = prev(); k != nullptr && k != this && drive_from_neighbour(k); k = k->prev()) {
    }
    for (Knot* k = next(); k != nullptr && k != this && drive_from_neighbour(k); k = k->next()) {
    }
}

void SetKnot::detach() {
    attachment_ = nullptr;
    // As long as another anchor is left on the curve, this knot goes on being driven by it.
    if (find_prev_anchor() != nullptr || find_next_anchor() != nullptr) {
        attach_flags_ = (attach_flags_ & ~kFree) | kDriven;
        return;
    }
    Squidge* curve = squidge();
    // With no curve there are no neighbours to release, so just this knot becomes free.
    if (curve == nullptr) {
        attach_flags_ = (attach_flags_ & ~kDriven) | kFree;
        return;
    }
    // The last anchor is gone, so nothing drives the curve any more and its set knots all become
    // free again.
    for (Knot* k = curve->head(); k != nullptr; k = k->next()) {
        if (auto* sk = dynamic_cast<SetKnot*>(k)) sk->attach_flags_ = (sk->attach_flags_ & ~kDriven) | kFree;
        if (k->next() == curve->head()) break;
    }
}

// ---- SetBead ----

SetBead::SetBead(QORIStream& in) : Bead(in) {
    const bool in_set = PendingReads::current() != nullptr;
    // Set before the first return, so that the destructor leaves the attachment alone after a
    // failed read too.
    pending_ = in_set;
    const int v = in.version();
    if (in.error() != 0) return;
    int marker = 0;
    if (v < 20) in >> marker;
    in >> id_;
    if (in.error() != 0) return;
    // A marker of 1000 announces a list that is no longer kept. It is read and deleted at once to
    // bring the stream to the next field.
    if (marker == 1000) delete read_owned<QORLinkedList>(in);
    if (in.error() == 0 && v < 36) delete read_owned<QORLinkedList>(in);
    if (in.error() != 0 || !stores_attachment(v)) return;
    if (in_set) {
        // An attachment that is still being read is no AttachBeadCargo yet; it
        // names this bead itself once whole, and the set checks it.
        attachment_read_ = read_reference<BeadCargo>(in);
        attachment_ = dynamic_cast<AttachBeadCargo*>(attachment_read_);
        return;
    }
    attachment_ = read_owned<AttachBeadCargo>(in);
    if (attachment_ != nullptr && in.error() == 0 && attachment_->bead() != this &&
        !(in_set && attachment_->bead() == nullptr))
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

SetBead::~SetBead() {
    if (pending_) return;  // its attachment is settled by the set being read
    if (cargo_ != nullptr) {
        cargo_->detaching();
        delete cargo_;
        cargo_ = nullptr;
    }
    if (attachment_ != nullptr) {
        AttachBeadCargo* a = attachment_;
        // Cleared before the delete, because the attachment's destructor re-places neighbours and
        // re-applies the curve's attachments; nothing called from there should reach the dying
        // attachment through this bead.
        attachment_ = nullptr;
        a->detaching();
        delete a;
    }
}

void SetBead::storer(QOROStream& out) const {
    Bead::storer(out);
    out << id_;
    out << static_cast<const QORObject*>(attachment_);
}

SetSquidge* SetBead::set_curve() const {
    return knot() != nullptr ? dynamic_cast<SetSquidge*>(knot()->squidge()) : nullptr;
}

SquidgeSet* SetBead::inq_set() const { return set_of(knot()); }

// During a set's read the attachment may not have been recognisable by type yet; the raw reference
// then stands in for it.
BeadCargo* SetBead::stored_attachment() const { return attachment_ != nullptr ? attachment_ : attachment_read_; }

bool SetBead::inq_cargo_query() const { return cargo_ == nullptr || cargo_->inq_cargo_flag(); }

bool SetBead::select(bool toggle) {
    const bool was = is_selected();
    const bool now = BaseBeadKnot::select(toggle);
    // Set and cargo hear of real changes only, and after the state has changed, so a cargo that
    // asks the bead sees the new state.
    if (now != was) {
        if (SquidgeSet* set = inq_set()) {
            if (now) {
                set->select_list().add_bead(this);
            } else {
                set->select_list().remove_bead(this);
            }
        }
        if (cargo_ != nullptr) {
            if (now) {
                cargo_->selected();
            } else {
                cargo_->deselected();
            }
        }
    }
    return now;
}

// Here the list and the cargo are told first, while the bead still counts as selected.
void SetBead::deselect() {
    if (is_selected()) {
        if (SquidgeSet* set = inq_set()) set->select_list().remove_bead(this);
        if (cargo_ != nullptr) cargo_->deselected();
    }
    BaseBeadKnot::deselect();
}

bool SetBead::inq_editable() const {
    SquidgeSet* set = inq_set();
    return set == nullptr || set->inq_editable();
}

void SetBead::before_evaluate() const {
    if (attachment_ != nullptr) attachment_->bead_evaluating();
    if (cargo_ != nullptr) cargo_->bead_evaluating();
}

void SetBead::after_refresh() {
    // The attachment re-places its transforms from the bead's new position and tangent.
    if (attachment_ != nullptr) attachment_->update();
    if (cargo_ != nullptr) cargo_->bead_refreshed();
}

// The cargo supplies its own counterpart for the new bead. The id and the attachment stay with
// this one.
Bead* SetBead::clone() const {
    auto* b = new SetBead(t(), nullptr);
    if (cargo_ != nullptr) b->set_cargo(cargo_->new_for(b));
    return b;
}

Bead* SetBead::clone_onto(Knot* k) const { return new SetBead(t(), k); }

// The bead deletes this cargo in its destructor. A cargo set earlier is not deleted here, so
// release or delete it first.
void SetBead::set_cargo(BeadCargo* c) {
    cargo_ = c;
    if (c != nullptr) c->set_bead(this);
}

// Ownership passes to the caller on true. A cargo that is not this bead's is refused and nothing
// changes.
bool SetBead::release_cargo(BeadCargo* c) {
    if (c == nullptr || c != cargo_) return false;
    cargo_ = nullptr;
    return true;
}

void SetBead::delete_cargo() {
    delete cargo_;
    cargo_ = nullptr;
}

void SetBead::register_ids(SquidgeTable& table, long set_id) {
    if (id_ != 0) {
        table.add_bead_knot(id_, set_id, this);
    } else {
        id_ = table.add_new_bead_knot(set_id, this);
    }
    if (cargo_ != nullptr) cargo_->register_ids(table, set_id);
}

void SetBead::unregister_ids(SquidgeTable& table, long set_id, bool keep) {
    table.remove_bead_knot(id_, set_id);
    if (cargo_ != nullptr) cargo_->unregister_ids(table, set_id);
    if (!keep) id_ = 0;
}

// With cargo, the bead does not select itself but asks the cargo: 1 to select, 0 to deselect. The
// request is 0 just when toggling a bead that is already selected.
void SetBead::select_via_cargo(bool toggle) {
    if (cargo_ == nullptr) {
        select(toggle);
        return;
    }
    cargo_->select_request(!toggle || !is_selected() ? 1 : 0);
}

void SetBead::curve_changed() {
    if (SetSquidge* curve = set_curve()) curve->changed();
}

// ---- InactiveKnot ----

InactiveKnot::InactiveKnot(QORIStream& in) : SetBead(in) {
    if (in.error() != 0) return;
    if (in.version() < 20) skip_int(in);
    if (in.error() != 0) return;
    double t0 = t();
    // Written as a negated test so that NaN is caught as well. A parameter of 0 becomes 0.0001 and
    // 1 becomes 0.9999, which keeps the inactive knot off the segment's end knots.
    if (!(t0 >= 0.0001)) {
        t0 = 0.0001;
    } else if (t0 > 0.9999) {
        t0 = 0.9999;
    }
    if (t0 != t()) set_parameter(t0);
}

// A transform of its own goes before the curve's; null means there is neither.
ViewTransform* InactiveKnot::effective_transform() const {
    if (own_transform() != nullptr) return own_transform();
    return knot() != nullptr && knot()->squidge() != nullptr ? knot()->squidge()->transform() : nullptr;
}

Bead* InactiveKnot::clone() const { return new InactiveKnot(t(), nullptr); }

Bead* InactiveKnot::clone_onto(Knot* k) const { return new InactiveKnot(t(), k); }
