/*
 * Implements a curve that belongs to a set: its knots form an open chain or a closed ring, and
 * besides beads it carries a list of cargo and one separate cargo. Edits reach the set and the
 * cargo through changed(), which can be held back between begin_changes() and end_changes(). A
 * knot of one curve can be tied to a bead on another, and the tied curve's knots then take their
 * transforms from that attachment. Ids registered in a table let compare_structure() match the
 * elements of two curves. A curve read from a stream stays pending until its set settles it, and
 * the destructor frees less in that state.
 */
#include "SetSquidge.h"

#include <unordered_set>

#include "Cargo.h"
#include "GroupList.h"
#include "QORClass.h"
#include "PendingReads.h"
#include "QORLinkedList.h"
#include "SetElements.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(SetSquidge, "Squidge", 55)

namespace {

// Moves the stream past an int that older versions stored, so that the fields after it are read
// from the right place.
void skip_int(QORIStream& in) {
    int ignored = 0;
    in >> ignored;
}

// The next knot is fetched before f runs, so f may unlink or delete k itself, but it must leave
// the following knot alone. An open chain ends on null and a ring ends when next is the head; with
// a single knot in a ring, next is the head at once and f runs one time. A callback cannot stop
// the walk early.
template <class F>
void each_knot(const Squidge& s, F f) {
    for (Knot* k = s.head(); k != nullptr;) {
        Knot* next = k->next();
        f(k);
        if (next == s.head()) break;
        k = next;
    }
}

// Gives 0 for null and for elements that are neither a SetKnot nor a SetBead, because both casts
// then yield null.
long element_id(const BaseBeadKnot* e) {
    if (auto* k = dynamic_cast<const SetKnot*>(e)) return k->get_id();
    if (auto* b = dynamic_cast<const SetBead*>(e)) return b->get_id();
    return 0;
}

}  // namespace

// The field order is fixed by the stream version. At version 40 only flag, set, id and group
// follow the base part. At version 30 two lists come first, two ints follow the flag and one more
// follows the id. Below 20 a leading number m decides as well; from 20 on, m stays 0.
SetSquidge::SetSquidge(QORIStream& in) : Squidge(in) {
    // Registered ahead of the first early return, so a curve whose read fails part way is on
    // record too. The destructor makes the matching gone() call.
    PendingReads::made(this);
    const int v = in.version();
    if (in.error() != 0) return;
    int m = 0;
    if (v < 20) in >> m;
    // The two lists are read to keep the stream in step and then dropped; deleting a null result
    // does nothing.
    if (in.error() == 0 && v < 36) delete read_owned<QORLinkedList>(in);
    if (in.error() == 0 && v < 36) delete read_owned<QORLinkedList>(in);
    // The cargo list is accepted if it is null, or if it owns its objects and each one is a
    // SquidgeCargo. A null entry fails the cast and so rejects the list.
    if (in.error() == 0 && m == 1000) {
        QORLinkedList* list = read_owned<QORLinkedList>(in);
        bool valid = list == nullptr || list->owns();
        for (QORLinkOb* l = list != nullptr ? list->head() : nullptr; valid && l != nullptr; l = l->next())
            valid = dynamic_cast<SquidgeCargo*>(l->object()) != nullptr;
        if (!valid) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            delete list;  // owning: its objects go with it
        } else if (list != nullptr) {
            // Ownership moves from the list to the curve, which deletes each cargo itself. With
            // the list still owning, deleting it afterwards would free the cargo a second time.
            list->set_owns(false);
            cargo_list_ = list;
        }
    }
    if (in.error() != 0) return;
    int flag = 1;
    in >> flag;
    paint_flag_ = flag != 0;
    if (v < 36) {
        skip_int(in);
        skip_int(in);
    }
    if (in.error() != 0) return;
    set_ = read_borrowed<SquidgeSet>(in);
    in >> id_;
    // For example, m = 1002 skips two ints, m = 1003 or m = 0 skips one, and m = 1000 or 1001
    // skips none.
    if (v < 36 && (m > 1001 || m == 0)) {
        if (m == 1002) skip_int(in);
        skip_int(in);
    }
    if (in.error() != 0) return;
    // While a set is being read, the group is taken as a reference, and SquidgeSet::settle_read()
    // later checks that it names this curve back.
    if (m == 0 || m >= 1003)
        group_ = PendingReads::current() != nullptr ? read_reference<GroupOb>(in) : read_borrowed<GroupOb>(in);
    // After a failed read, neither pointer may be followed, so both are cleared.
    if (in.error() != 0) {
        set_ = nullptr;
        group_ = nullptr;
    }
}

SetSquidge::~SetSquidge() {
    PendingReads::gone(this);
    // The set, group and attachments may not be followed before settling, so this path touches the
    // cargo list alone and skips the detaching below.
    if (read_pending()) {
        // Read inside a set that has not settled it: only what it alone owns goes.
        if (cargo_list_ != nullptr) {
            for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next()) delete l->object();
            delete cargo_list_;
        }
        return;
    }
    // Attached knots give up their beads while this is still a set curve.
    each_knot(*this, [this](Knot* k) {
        auto* sk = dynamic_cast<SetKnot*>(k);
        if (sk != nullptr && sk->attachment() != nullptr) detach_knot(sk);
    });
    if (cargo_list_ != nullptr) {
        for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next()) {
            auto* c = static_cast<SquidgeCargo*>(l->object());
            // Each cargo gets this notice while the curve still exists, just before it is deleted.
            c->curve_reshaped();
            delete c;
        }
        delete cargo_list_;
    }
    delete cargo_;
}

// Writes flag, set, id and group in the order in which the constructor reads them from version 36
// on. The cargo is not written here.
void SetSquidge::storer(QOROStream& out) const {
    Squidge::storer(out);
    out << (paint_flag_ ? 1 : 0);
    out << static_cast<const QORObject*>(set_);
    out << id_;
    out << static_cast<const QORObject*>(group_);
}

// A curve outside a set has nothing to forbid editing, so the answer is then true.
bool SetSquidge::editable_in_set() const { return set_ == nullptr || set_->inq_editable(); }

// The arguments are taken as positions after the transform. They are carried back through it
// first, so that a knot shown under the transform comes out where the caller asked.
Knot* SetSquidge::make_knot(const Vector2& p, const Vector2& in, const Vector2& out) {
    if (ViewTransform* t = transform()) return new SetKnot(t->unapply(p), t->unapply(in), t->unapply(out));
    return new SetKnot(p, in, out);
}

Knot* SetSquidge::make_knot(const Vector2& p) {
    if (ViewTransform* t = transform()) return new SetKnot(t->unapply(p));
    return new SetKnot(p);
}

Knot* SetSquidge::make_knot() { return new SetKnot(Vector2()); }

// The curve's own transform wins over the set's; null means that neither has one.
ViewTransform* SetSquidge::transform() const {
    if (ViewTransform* own = Squidge::transform()) return own;
    return set_ != nullptr ? set_->transform() : nullptr;
}

// Copies knots, closedness, cargo list, paint and display flags. The id, set, group and the single
// cargo_ are not passed on here; copy() differs by keeping the id and leaving out the cargo.
Squidge* SetSquidge::clone() const {
    SetSquidge* s = new_empty();
    if (!paint_flag_) s->paint_flag_ = false;
    each_knot(*this, [s](Knot* k) { s->append(k->clone()); });
    if (closed() && s->head() != nullptr) s->set_closed();
    if (cargo_list_ != nullptr) {
        for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next())
            s->add_cargo(static_cast<SquidgeCargo*>(l->object())->clone_for(s));
    }
    s->display_flag_ = display_flag_;
    return s;
}

// Hides the cargo list for the length of the clone() call, so that clone() finds null and copies
// none, and then puts it back. The curve is const to the caller and ends up as it was.
SetSquidge* SetSquidge::clone_without_cargo() const {
    SetSquidge* self = const_cast<SetSquidge*>(this);
    QORLinkedList* hidden = self->cargo_list_;
    self->cargo_list_ = nullptr;
    auto* s = static_cast<SetSquidge*>(clone());
    self->cargo_list_ = hidden;
    return s;
}

SetSquidge* SetSquidge::copy() const {
    auto* s = new SetSquidge;
    s->paint_flag_ = paint_flag_;
    s->id_ = id_;
    each_knot(*this, [s](Knot* k) {
        if (auto* sk = dynamic_cast<SetKnot*>(k)) {
            s->append(sk->copy());
        } else {
            // A knot of another kind is rebuilt from its point and two handles, so its beads are
            // not carried over.
            s->append(s->make_knot(k->point(), k->in_handle(), k->out_handle()));
        }
    });
    if (closed() && s->head() != nullptr) s->set_closed();
    return s;
}

QORRectangle SetSquidge::bounding_box() const {
    QORRectangle box = Squidge::bounding_box();
    each_knot(*this, [&box](Knot* k) {
        if (k->beads() == nullptr) return;
        for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
            auto* sb = dynamic_cast<SetBead*>(b);
            if (sb == nullptr || sb->cargo() == nullptr) continue;
            QORRectangle r = sb->cargo()->bounds();
            // A box with no extent in either direction is left out, so it cannot stretch the
            // result towards its position. A box 0 wide and 5 high still counts.
            if (r.width() > 0.0 || r.height() > 0.0) box = box.united(r);
        }
    });
    return box;
}

// The base class moves the bead first, so its cargo is told when the new place already holds.
void SetSquidge::move_bead(Bead* b, Knot* k, double t) {
    Squidge::move_bead(b, k, t);
    auto* sb = dynamic_cast<SetBead*>(b);
    if (sb != nullptr && sb->cargo() != nullptr) sb->cargo()->bead_moved();
}

// From here on the curve deletes c when it is destroyed or its cargo is cleared. The back pointer
// is set only if it differs, and a null c is ignored.
void SetSquidge::add_cargo(SquidgeCargo* c) {
    if (c == nullptr) return;
    if (cargo_list_ == nullptr) cargo_list_ = new QORLinkedList;
    cargo_list_->append(c);
    if (c->squidge() != this) c->set_squidge(this);
}

bool SetSquidge::remove_cargo(SquidgeCargo* c) {
    if (cargo_list_ == nullptr) return false;
    cargo_list_->remove(c);
    // An emptied list is deleted, so that a null cargo_list_ can stand for no cargo.
    if (cargo_list_->is_empty()) {
        delete cargo_list_;
        cargo_list_ = nullptr;
    }
    return true;
}

void SetSquidge::delete_bead_cargo() {
    each_knot(*this, [](Knot* k) {
        if (k->beads() == nullptr) return;
        for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
            if (auto* sb = dynamic_cast<SetBead*>(b)) sb->delete_cargo();
        }
    });
}

// Clears the list cargo without the notice that the destructor gives; the single cargo_ stays.
void SetSquidge::delete_all_cargo() {
    if (cargo_list_ == nullptr) return;
    for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next()) delete l->object();
    delete cargo_list_;
    cargo_list_ = nullptr;
}

Bead* SetSquidge::make_inactive_knot(double t, Knot* k) { return new InactiveKnot(t, k); }

// Turns k into an ordinary bead, then swaps that bead for an inactive knot at the same t on the
// same host knot. Returns null if k is refused or cannot be turned into a bead.
Bead* SetSquidge::deactivate(Knot* k) {
    if (k == nullptr || k->set_code() == 5) return nullptr;
    // Fetched before knot_to_bead(), because k is not used after that call.
    ViewTransform* own = k->own_transform();
    Bead* bead = knot_to_bead(k, -1.0);
    if (bead == nullptr) return nullptr;
    Knot* on = bead->knot();
    Bead* inactive = make_inactive_knot(bead->t(), on);
    on->beads()->remove(bead);
    // The bead is out of its list by now; clearing its links before deletion keeps it from
    // pointing at its former neighbours.
    bead->set_links(nullptr, nullptr);
    delete bead;
    on->beads()->insert(inactive);
    if (own != nullptr) inactive->set_transform(own);
    return inactive;
}

// An id of 0 means that none has been given yet, so the table hands one out. A curve that has an
// id registers under it, which lets the same curve be matched across sets.
void SetSquidge::register_ids(SquidgeTable& table, long set_id) {
    if (id_ != 0) {
        table.add_squidge(id_, set_id, this);
    } else {
        id_ = table.add_new_squidge(set_id, this);
    }
    each_knot(*this, [&](Knot* k) {
        if (auto* sk = dynamic_cast<SetKnot*>(k)) sk->register_ids(table, set_id);
    });
}

// The table entry is removed while id_ still holds its key. With keep the id survives for a later
// register_ids(); without it the next registration draws a new one.
void SetSquidge::unregister_ids(SquidgeTable& table, long set_id, bool keep) {
    table.remove_squidge(id_, set_id);
    each_knot(*this, [&](Knot* k) {
        if (auto* sk = dynamic_cast<SetKnot*>(k)) sk->unregister_ids(table, set_id, keep);
    });
    if (!keep) id_ = 0;
}

// Batches do not nest: a second begin_changes() is ignored, and the first end_changes() closes the
// batch. For example, begin, two calls of changed() and end send one notice.
void SetSquidge::begin_changes() {
    if (batching_) return;
    batching_ = true;
    change_pending_ = false;
}

void SetSquidge::end_changes() {
    if (!batching_) return;
    // Cleared before changed() is called, which would otherwise just mark the change pending
    // again.
    batching_ = false;
    if (change_pending_) changed();
}

void SetSquidge::changed() {
    if (batching_) {
        change_pending_ = true;
        return;
    }
    if (set_ != nullptr) set_->changed();
    if (cargo_list_ != nullptr) {
        for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next())
            static_cast<SquidgeCargo*>(l->object())->curve_changed();
    }
    if (cargo_ != nullptr) cargo_->curve_changed();
    renew_stamp();
}

// Unlike changed(), this does not tell the set and is not held back by a batch.
void SetSquidge::reshaped() {
    if (cargo_list_ != nullptr) {
        QORLinkedList walk(*cargo_list_);  // a cargo may take itself out
        for (QORLinkOb* l = walk.head(); l != nullptr; l = l->next())
            static_cast<SquidgeCargo*>(l->object())->curve_reshaped();
    }
    if (cargo_ != nullptr) cargo_->curve_reshaped();
    renew_stamp();
}

// Walks the live list, not a copy as reshaped() does, so a cargo must stay in the list while it
// handles the event.
void SetSquidge::cargo_event_a() {
    if (cargo_list_ != nullptr) {
        for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next())
            static_cast<SquidgeCargo*>(l->object())->curve_event_a();
    }
    if (cargo_ != nullptr) cargo_->curve_event_a();
}

void SetSquidge::cargo_event_b() {
    if (cargo_list_ != nullptr) {
        for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next())
            static_cast<SquidgeCargo*>(l->object())->curve_event_b();
    }
    if (cargo_ != nullptr) cargo_->curve_event_b();
}

// Climbs to the outermost group first, so a curve in a nested group yields the whole outer group.
// Without a group, out is left as it is.
void SetSquidge::collect_group(QORLinkedList& out) const {
    if (group_ == nullptr) return;
    GroupList::collect(GroupList::outermost(group_), out);
}

bool SetSquidge::group_selected() const {
    return group_ != nullptr && GroupList::has_selection(GroupList::outermost(group_));
}

bool SetSquidge::any_cargo_query() const {
    if (cargo_list_ == nullptr) return false;
    for (QORLinkOb* l = cargo_list_->head(); l != nullptr; l = l->next()) {
        if (static_cast<SquidgeCargo*>(l->object())->inq_cargo_flag()) return true;
    }
    return false;
}

// False with a non-null other means that it already has a cargo list, so this curve keeps its own;
// the single cargo has moved by then. After a full handover this curve's pointers are null, so
// just one curve deletes the cargo.
bool SetSquidge::hand_over_cargo(SetSquidge* other) {
    if (other == nullptr) return false;
    if (cargo_ != nullptr) {
        other->cargo_ = cargo_;
        cargo_->set_squidge(other);
        cargo_ = nullptr;
    }
    if (cargo_list_ == nullptr) return true;
    if (other->cargo_list_ != nullptr) return false;
    other->cargo_list_ = cargo_list_;
    cargo_list_ = nullptr;
    for (QORLinkOb* l = other->cargo_list_->head(); l != nullptr; l = l->next())
        static_cast<SquidgeCargo*>(l->object())->set_squidge(other);
    return true;
}

// ---- attachments ----

bool SetSquidge::is_attached_to(const SetSquidge* x, const SetSquidge* y) {
    // Files can hold cycles the tools refuse; each curve is looked at once.
    std::unordered_set<const SetSquidge*> seen;
    // Searches from x along knot attachments for a curve tied to y, directly or through others. If
    // x hangs on c and c hangs on y, the answer is true; x equal to y is not enough without an
    // attachment leading there.
    std::vector<const SetSquidge*> todo{x};
    while (!todo.empty()) {
        const SetSquidge* c = todo.back();
        todo.pop_back();
        if (c == nullptr || !seen.insert(c).second) continue;
        bool found = false;
        each_knot(*c, [&](Knot* k) {
            auto* sk = dynamic_cast<SetKnot*>(k);
            if (found || sk == nullptr || sk->attachment() == nullptr || sk->attachment()->bead() == nullptr) return;
            const SetSquidge* to = sk->attachment()->bead()->set_curve();
            if (to == y) {
                found = true;
            } else {
                todo.push_back(to);
            }
        });
        if (found) return true;
    }
    return false;
}

// Ties fill_knot to a new bead on this curve, so stroke_knot has to belong to this curve. The
// refusals come before the bead is made and so leave both curves unchanged. If this curve already
// hangs on fill, directly or not, the new tie would close a cycle and is refused.
bool SetSquidge::attach_knot(SetKnot* stroke_knot, double t, SetKnot* fill_knot) {
    if (stroke_knot == nullptr || fill_knot == nullptr || fill_knot->attachment() != nullptr) return false;
    SetSquidge* fill = fill_knot->set_curve();
    if (fill == nullptr || fill == this || is_attached_to(this, fill)) return false;
    auto* bead = dynamic_cast<SetBead*>(stroke_knot->add_bead_at(t));
    if (bead == nullptr) return false;
    auto* a = new AttachBeadCargo(bead, fill_knot);
    // Bead and knot both point at the same attachment; detach_knot() finds the bead through the
    // knot by this link.
    bead->set_attachment(a);
    fill_knot->attach(a);
    // The knot is brought to the bead and the points of its curve are asked for before new
    // transforms are handed out by apply_attachments().
    fill_knot->move_to(bead->position());
    fill->cache_world();
    a->update();
    fill->apply_attachments();
    bead->select(false);
    return true;
}

// If the attachment has lost its bead, the two ends are untied by hand. Otherwise the bead itself
// is removed and deleted, since it was made just to carry the attachment.
void SetSquidge::detach_knot(SetKnot* k) {
    if (k == nullptr || k->attachment() == nullptr) return;
    SetBead* b = k->attachment()->bead();
    if (b == nullptr) {
        k->attachment()->clear_knot();
        k->detach();
        return;
    }
    if (b->is_selected()) b->deselect();
    SetSquidge* stroke = b->set_curve();
    // The stroke curve and the watchers are told while the bead is still in place, so they can
    // still look at it.
    if (stroke != nullptr) stroke->changed();
    if (set_ != nullptr) set_->bead_removing(b);
    if (b->knot() != nullptr && b->knot()->beads() != nullptr) b->knot()->beads()->remove(b);
    b->set_links(nullptr, nullptr);
    delete b;
}

// The knot's own attachment comes first, then that of the previous anchor, then that of the next.
// Between two attached anchors the previous one therefore wins. A knot flagged free gets none.
AttachTransform* SetSquidge::attachment_transform_for(const SetKnot* k) const {
    if (k == nullptr || (k->attach_flags() & SetKnot::kFree) != 0) return nullptr;
    if (k->attachment() != nullptr) return k->attachment()->own_transform();
    SetKnot* prev = k->find_prev_anchor();
    if (prev != nullptr && prev->attachment() != nullptr) return prev->attachment()->forward_transform();
    SetKnot* next = k->find_next_anchor();
    if (next != nullptr && next->attachment() != nullptr) return next->attachment()->backward_transform();
    return nullptr;
}

void SetSquidge::cache_world() const {
    each_knot(*this, [](Knot* k) { k->point(); });
}

// A knot without an attachment transform gets null, which drops the one it had.
// adopt_attachment_transforms() leaves such a knot alone instead.
void SetSquidge::apply_attachments() {
    each_knot(*this, [this](Knot* k) {
        if (auto* sk = dynamic_cast<SetKnot*>(k)) sk->set_transform(attachment_transform_for(sk));
    });
}

void SetSquidge::adopt_attachment_transforms() {
    each_knot(*this, [this](Knot* k) {
        auto* sk = dynamic_cast<SetKnot*>(k);
        if (sk == nullptr) return;
        if (AttachTransform* t = attachment_transform_for(sk)) sk->adopt_transform(t);
    });
}

// ---- structure ----

int SetSquidge::compare_structure(const SquidgeTable& table, const SetSquidge* other, bool strict) const {
    // Walks both curves in step from their heads and looks each id up in the other's set, so both
    // sets must be registered in table. Extras may lie on one side only. If this has elements 1,
    // 2, 3 and other has 1, 3, then 2 is not found in the other set, this side steps on alone, 3
    // meets 3, and without strict the result is kThisHasMore.
    if (other == nullptr) return kIncompatible;
    if (closed() != other->closed()) return kIncompatible;
    if (head() == nullptr && other->head() == nullptr) return kSame;
    if (head() == nullptr || other->head() == nullptr) return kIncompatible;
    if (element_id(head()) != element_id(other->head())) return kIncompatible;
    const long set_a = set_ != nullptr ? set_->get_id() : 0;
    const long set_b = other->set_ != nullptr ? other->set_->get_id() : 0;
    const BaseBeadKnot* head_a = head();
    const BaseBeadKnot* head_b = other->head();
    const BaseBeadKnot* a = head_a->next_knot();
    const BaseBeadKnot* b = head_b->next_knot();
    auto more = [](const BaseBeadKnot* e, const BaseBeadKnot* h) { return e != nullptr && e != h; };
    int result = kSame;
    bool a_ran_out = false;
    while (more(b, head_b)) {
        if (!more(a, head_a)) {
            a_ran_out = true;
            break;
        }
        // d tells whether b's element exists in this curve's set, e whether a's element exists in
        // the other's.
        const BaseBeadKnot* d = table.find_bead_knot(element_id(b), set_a);
        const BaseBeadKnot* e = table.find_bead_knot(element_id(a), set_b);
        if (d == nullptr) {
            // If neither element is known to the other side, nothing shows how they line up. An
            // extra on the other side is accepted only if it is not a knot.
            if (e == nullptr || result == kThisHasMore || b->is_knot()) return kIncompatible;
            b = b->next_knot();
            result = kOtherHasMore;
        } else if (e != nullptr) {
            // Both elements exist on both sides, so different ids here mean a different order.
            if (element_id(a) != element_id(b)) return kIncompatible;
            // Without strict, a knot here may face a non-knot there, but not the reverse.
            if (!strict && b->is_knot() && !a->is_knot()) return kIncompatible;
            if (strict && a->is_knot() != b->is_knot()) return kIncompatible;
            a = a->next_knot();
            b = b->next_knot();
        } else {
            if (result == kOtherHasMore || (strict && a->is_knot())) return kIncompatible;
            a = a->next_knot();
            result = kThisHasMore;
        }
    }
    if (!a_ran_out && more(a, head_a)) {
        if (result == kOtherHasMore) return kIncompatible;
        for (; more(a, head_a); a = a->next_knot()) {
            // Knots left over at the end of this curve are accepted only on a closed curve and
            // without strict.
            if (a->is_knot() && (strict || !closed())) return kIncompatible;
        }
        result = kThisHasMore;
    }
    if (more(b, head_b)) {
        if (result == kThisHasMore) return kIncompatible;
        for (; more(b, head_b); b = b->next_knot()) {
            if (b->is_knot()) return kIncompatible;
        }
        result = kOtherHasMore;
    }
    auto unmatched_beads = [&table](const SetSquidge& s, long in_set) {
        bool any = false;
        each_knot(s, [&](Knot* k) {
            if (k->beads() == nullptr) return;
            for (Bead* bd = k->beads()->head(); bd != nullptr; bd = bd->next()) {
                if (!bd->is_inactive_knot() && table.find_bead_knot(element_id(bd), in_set) == nullptr) any = true;
            }
        });
        return any;
    };
    // Beads are checked by id alone, not by position, and their extras must fall on the same side
    // as those found in the walk.
    if (unmatched_beads(*this, set_b)) {
        if (result == kOtherHasMore) return kIncompatible;
        result = kThisHasMore;
    }
    if (unmatched_beads(*other, set_a)) {
        if (result == kThisHasMore) return kIncompatible;
        result = kOtherHasMore;
    }
    return result;
}
