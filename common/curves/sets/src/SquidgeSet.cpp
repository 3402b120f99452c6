/*
 * Keeps a set of curves together with their group tree, a selection list and the watchers that
 * hear about edits. Reading happens in two stages: the constructor gathers curves and groups while
 * recording each object made, then settle_read() checks that they point at one another
 * consistently, ties up what is kept and deletes the rest. Adding and removing a curve keeps its
 * back pointer and the watchers in step. The destructor undoes attachments between curves before
 * the first curve goes. compare() registers two sets in one table and combines the results of
 * their curves.
 */
#include "SquidgeSet.h"

#include "GroupList.h"
#include "ProgramError.h"
#include "QORClass.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"

#include <unordered_set>
#include <vector>

#include "Cargo.h"
#include "PendingReads.h"

QOR_DEFINE_CLASS(SquidgeSet, "QORObject", 55)

namespace {

// The unchecked cast relies on squidges_ holding nothing but SetSquidge objects: add_squidge()
// takes no other type, and the reading constructor tests each entry before appending it.
SetSquidge* curve_at(const QORLinkOb* l) { return static_cast<SetSquidge*>(l->object()); }

}  // namespace

void SetSelectList::rebuild(SquidgeSet& set) {
    beads_.clear();
    knots_.clear();
    for (QORLinkOb* l = set.squidges().head(); l != nullptr; l = l->next()) {
        SetSquidge* s = curve_at(l);
        // An unselected curve is skipped whole, even if some of its elements are marked selected.
        if (!s->is_selected() || s->head() == nullptr) continue;
        BaseBeadKnot* e = s->head();
        do {
            if (e->is_selected()) {
                // Kind 0 goes to the knots and kind 1 to the beads; another kind is reported and
                // left out.
                if (e->kind() == 0) {
                    knots_.append(e);
                } else if (e->kind() == 1) {
                    beads_.append(e);
                } else {
                    program_error_stream("common/curves/sets/src/SquidgeSet", __LINE__) << "Invalid BeadKnotType in SetSelectList\n";
                }
            }
            // Open curves end on null, closed ones on coming back to the head. The test follows
            // the step because the walk also starts at the head.
            e = e->next_along();
        } while (e != nullptr && e != s->head());
    }
}

SquidgeSet::SquidgeSet() : groups_(new GroupList(this)), select_list_(new SetSelectList) {}

// Whatever the stream gives, the set ends up with a group list, which group_selection() and
// ungroup_selection() use without a test. After an error it holds no curves.
SquidgeSet::SquidgeSet(QORIStream& in) : QORObject(in), select_list_(new SetSelectList) {
    // Must exist before the first object is read, because curves register with it as they are made
    // and ask for the current one to decide how to read their group.
    PendingReads reads;
    int m = 0;
    if (in.version() < 20) in >> m;
    bool sound = true;
    if (in.error() == 0) {
        QORLinkedList* list = read_owned<QORLinkedList>(in);
        if (list != nullptr) {
            // Curves written first inside a group entry come back as earlier
            // references: the list may be either kind, but each curve must be
            // one made by this read, and only once.
            const bool owning = list->owns();
            list->set_owns(false);
            std::unordered_set<QORObject*> seen;
            for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
                QORObject* ob = l->object();
                // The order matters: an entry is cast only after it is known to be non-null and
                // made by this read. A second mention of the same curve fails the insert, as it
                // would otherwise be deleted twice.
                if (ob == nullptr || !reads.holds(ob) || !seen.insert(ob).second ||
                    dynamic_cast<SetSquidge*>(ob) == nullptr) {
                    sound = false;
                    break;
                }
            }
            // Curves are appended only after the whole list has passed, so squidges_ is not left
            // half filled.
            if (sound) {
                for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) squidges_.append(l->object());
            } else if (owning) {
                // Each was read here; curves go with the settling below, the rest now.
                for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
                    // Objects that the read has on record are deleted by settle_read(); deleting
                    // them here as well would free them twice.
                    if (!reads.holds(l->object())) delete l->object();
                }
            }
            list->clear();
            delete list;
        }
    }
    if (in.error() == 0 && sound) in >> id_;
    // For example, m = 1000 leaves groups_ null for now, while m = 1001, or 0 as in newer streams,
    // reads the list.
    if (in.error() == 0 && sound) {
        // Sets written with a count before it stored no group list: theirs
        // is made after the checks, which take only what the stream gave.
        if (m == 0 || m >= 1001) groups_ = read_reference<GroupList>(in);
    }
    if (!sound) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    // Called after an error too, because it also deletes the objects that the failed read has
    // made.
    settle_read(in, reads);
    // Fills in for streams without a group list and for a failed settling, which sets groups_ to
    // null.
    if (groups_ == nullptr) groups_ = new GroupList(this);
    if (in.error() != 0) return;
    // Waits for settling, since it follows the attachments of the knots, which are not checked
    // until then.
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) curve_at(l)->adopt_attachment_transforms();
}

namespace {

// Checks the tree below list (held by parent) and collects it into kept.
bool check_groups(GroupList* list, GroupOb* parent, const PendingReads& reads,
                  const std::unordered_set<QORObject*>& curves, std::unordered_set<QORObject*>& kept) {
    // Inserting into kept also guards the recursion: a list reached a second time, say a sub list
    // that leads back to its own ancestor, fails the insert and ends in false instead of looping.
    if (!reads.holds(list) || !kept.insert(list).second || list->parent() != parent) return false;
    for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
        QORObject* ob = l->object();
        if (!reads.holds(ob) || !kept.insert(ob).second) return false;
        auto* entry = dynamic_cast<GroupOb*>(ob);
        // An entry may come without a list and is given this one; naming a different list is an
        // error.
        if (entry == nullptr || (entry->list() != nullptr && entry->list() != list)) return false;
        entry->set_list(list);
        // An entry holds either a curve or a sub list, not both. The curve must be in this set and
        // name the entry as its group.
        if (entry->squidge() != nullptr) {
            if (entry->sub_list() != nullptr || curves.count(entry->squidge()) == 0 ||
                entry->squidge()->group() != entry)
                return false;
        } else if (entry->sub_list() != nullptr) {
            if (!check_groups(entry->sub_list(), entry, reads, curves, kept)) return false;
        }
    }
    return true;
}

// Checks the knots and beads of a curve and their attachments, collecting
// them into kept; the knots' curve is made the curve.
bool check_curve(SetSquidge* curve, const PendingReads& reads, std::unordered_set<QORObject*>& kept,
                 std::vector<AttachBeadCargo*>& attachments, std::vector<SetKnot*>& knots) {
    // Follows next from the head and demands that the back links agree. A chain that runs into
    // itself elsewhere than at the head is caught by the insert: in A, B, C, B the second B is
    // already in kept.
    Knot* prev = nullptr;
    for (Knot* k = curve->head(); k != nullptr; k = k->next()) {
        if (!reads.holds(k) || !kept.insert(k).second) return false;
        if (prev != nullptr && k->prev() != prev) return false;
        k->set_squidge(curve);
        if (auto* sk = dynamic_cast<SetKnot*>(k)) knots.push_back(sk);
        if (BeadList* list = k->beads()) {
            Bead* before = nullptr;
            for (Bead* b = list->head(); b != nullptr; b = b->next()) {
                // Beads must be linked both ways, starting with a null prev, and must name this
                // knot as their host.
                if (!reads.holds(b) || !kept.insert(b).second || b->prev() != before || b->knot() != k) return false;
                before = b;
                auto* sb = dynamic_cast<SetBead*>(b);
                // The attachment arrives as an untyped stored cargo. Once it proves to be an
                // AttachBeadCargo that names this bead, it becomes the bead's real attachment and
                // the stored pointer is dropped.
                BeadCargo* stored = sb != nullptr ? sb->stored_attachment() : nullptr;
                if (stored == nullptr) continue;
                if (!reads.holds(stored) || !kept.insert(stored).second) return false;
                auto* a = dynamic_cast<AttachBeadCargo*>(stored);
                if (a == nullptr || a->bead() != sb) return false;
                sb->set_attachment(a);
                sb->forget_stored_attachment();
                attachments.push_back(a);
            }
            if (list->tail() != before) return false;
        }
        prev = k;
        // Coming back to the head closes a ring. In both kinds of curve the last knot visited has
        // to be the tail.
        if (k->next() == curve->head()) break;
    }
    return curve->tail() == prev;
}

}  // namespace

// Works in four steps: check what is reachable from the curves and groups, cut the links of what
// is not kept, settle what is kept, then delete the rest.
void SquidgeSet::settle_read(QORIStream& in, PendingReads& reads) {
    std::unordered_set<QORObject*> curves;
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) curves.insert(l->object());
    std::unordered_set<QORObject*> kept = curves;
    bool sound = in.error() == 0;
    if (sound && groups_ != nullptr) sound = check_groups(groups_, nullptr, reads, curves, kept);
    std::vector<AttachBeadCargo*> attachments;
    std::vector<SetKnot*> knots;
    for (QORLinkOb* l = squidges_.head(); sound && l != nullptr; l = l->next())
        sound = check_curve(curve_at(l), reads, kept, attachments, knots);
    // Each attachment ties a knot of the set that names it back, and no knot
    // names an attachment that no bead of the set carries.
    for (AttachBeadCargo* a : attachments) {
        if (!sound) break;
        sound = kept.count(a->knot()) != 0 && a->knot()->attachment() == a;
    }
    for (SetKnot* k : knots) {
        if (!sound) break;
        sound = k->attachment() == nullptr || kept.count(k->attachment()) != 0;
    }
    if (sound) {
        for (QORLinkOb* l = squidges_.head(); l != nullptr && sound; l = l->next()) {
            // A curve may have no group, but one that it names must be in the checked tree and
            // point back at it.
            GroupOb* g = curve_at(l)->group();
            sound = g == nullptr || (kept.count(g) != 0 && g->squidge() == curve_at(l));
        }
    }
    // One fault rejects the whole read: with kept empty, each object on record counts as an orphan
    // below, and the set is left without curves and groups.
    if (!sound) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        kept.clear();
        squidges_.clear();
        groups_ = nullptr;
    }
    // Nothing made by this read points at what goes, and nothing that goes
    // frees anything else.
    std::vector<QORObject*> orphans;
    for (QORObject* ob : reads.objects()) {
        if (kept.count(ob) != 0) continue;
        // Collected first and deleted at the end, because a curve's destructor reports to
        // PendingReads, whose list is being walked here.
        orphans.push_back(ob);
        // The first cast that fits decides, so derived types are asked for before their bases:
        // SetSquidge before Squidge, AttachBeadCargo before BeadCargo.
        if (auto* g = dynamic_cast<GroupOb*>(ob)) {
            g->disarm();
        } else if (auto* gl = dynamic_cast<GroupList*>(ob)) {
            gl->disarm();
        } else if (auto* s = dynamic_cast<SetSquidge*>(ob)) {
            s->release_knots();
            s->set_group(nullptr);
            s->set_set(nullptr);
        } else if (auto* k = dynamic_cast<Knot*>(ob)) {
            k->set_prev(nullptr);
            k->set_next(nullptr);
            k->set_squidge(nullptr);
            // The list lets go of its beads before it is deleted, since beads made by this read
            // are dealt with as objects of their own.
            if (BeadList* list = k->take_beads()) {
                list->release();
                delete list;
            }
            if (auto* sk = dynamic_cast<SetKnot*>(k)) sk->forget_attachment();
        } else if (auto* b = dynamic_cast<Bead*>(ob)) {
            b->set_links(nullptr, nullptr);
            if (auto* sb = dynamic_cast<SetBead*>(b)) {
                sb->set_attachment(nullptr);
                sb->forget_stored_attachment();
            }
        } else if (auto* a = dynamic_cast<AttachBeadCargo*>(ob)) {
            a->set_bead(nullptr);
            a->clear_knot();
        } else if (auto* c = dynamic_cast<BeadCargo*>(ob)) {
            c->set_bead(nullptr);
        } else if (auto* sq = dynamic_cast<Squidge*>(ob)) {
            sq->release_knots();
        }
    }
    // The order of this walk is unspecified, so settling one object must not depend on another
    // having been settled.
    for (QORObject* ob : kept) {
        if (auto* g = dynamic_cast<GroupOb*>(ob)) {
            g->settle();
        } else if (auto* gl = dynamic_cast<GroupList*>(ob)) {
            gl->settle();
            gl->set_set(this);
        } else if (auto* s = dynamic_cast<SetSquidge*>(ob)) {
            s->set_set(this);
            s->settle_read();
        } else if (auto* k = dynamic_cast<Knot*>(ob)) {
            k->settle_read();
            if (k->beads() != nullptr) k->beads()->settle_read();
        } else if (auto* b = dynamic_cast<SetBead*>(ob)) {
            b->settle();
        } else if (auto* a = dynamic_cast<AttachBeadCargo*>(ob)) {
            a->settle();
        }
    }
    // Comes last, when the links of the orphans are cut, so their destructors do not reach kept
    // objects or each other.
    for (QORObject* ob : orphans) delete ob;
}

SquidgeSet::~SquidgeSet() {
    // Attachments between curves are undone while every curve is whole.
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) {
        SetSquidge* s = curve_at(l);
        // detach_knot() removes a bead, usually on another curve, and leaves the knot itself in
        // place, so k can still be used to step on.
        for (Knot* k = s->head(); k != nullptr; k = k->next()) {
            auto* sk = dynamic_cast<SetKnot*>(k);
            if (sk != nullptr && sk->attachment() != nullptr) s->detach_knot(sk);
            if (k->next() == s->head()) break;
        }
    }
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) {
        SetSquidge* s = curve_at(l);
        // The curve leaves its group and forgets the set before it is deleted, so that its
        // destructor does not call back into a set that is half gone.
        delete GroupList::take_out(s);
        s->set_set(nullptr);
        delete s;
    }
    squidges_.clear();
    delete groups_;
    delete select_list_;
    // Watchers go last, so they still hear of the beads removed by the detaching above. The set
    // owns them and marks each one before deleting it.
    if (watchers_ != nullptr) {
        for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next()) {
            auto* w = static_cast<SquidgeSetWatcher*>(l->object());
            w->set_deleting();
            delete w;
        }
        delete watchers_;
    }
}

void SquidgeSet::storer(QOROStream& out) const {
    // Base part, curve list, id and group list go out in the order in which the constructor reads
    // them.
    QORObject::storer(out);
    // The curves go out as a list that does not own them: a grouped curve can
    // be written first inside its group entry. The list lives with the set, so
    // that two sets written in one object never share its address.
    stored_curves_.clear();
    stored_curves_.set_owns(false);
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) stored_curves_.append(l->object());
    out << static_cast<const QORObject*>(&stored_curves_);
    out << id_;
    out << static_cast<const QORObject*>(groups_);
}

// The copied curves keep their ids, but the new set gets neither this set's id nor its groups or
// watchers.
SquidgeSet* SquidgeSet::copy() const {
    auto* set = new SquidgeSet;
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) set->add_squidge(curve_at(l)->copy());
    return set;
}

// The next link is read after f returns, so a watcher must not take itself off the list during a
// call. A null list means that there are no watchers.
template <class F>
void SquidgeSet::each_watcher(F f) {
    if (watchers_ == nullptr) return;
    for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next()) f(static_cast<SquidgeSetWatcher*>(l->object()));
}

// The set takes over w and deletes it in its destructor unless it is removed first.
void SquidgeSet::add_watcher(SquidgeSetWatcher* w) {
    if (w == nullptr) return;
    if (watchers_ == nullptr) watchers_ = new QORLinkedList;
    watchers_->append(w);
    w->watch(this);
}

bool SquidgeSet::remove_watcher(SquidgeSetWatcher* w) {
    if (watchers_ == nullptr) return false;
    watchers_->remove(w);
    if (watchers_->is_empty()) {
        delete watchers_;
        watchers_ = nullptr;
    }
    return true;
}

// The set takes over s. The back pointer is set before the watchers are called, so they find the
// curve already in its set.
void SquidgeSet::add_squidge(SetSquidge* s) {
    if (s == nullptr) return;
    squidges_.append(s);
    s->set_set(this);
    each_watcher([s](SquidgeSetWatcher* w) { w->curve_added(s); });
}

// Watchers are told while the curve is still listed and still knows its set. Afterwards the curve
// lives on and belongs to the caller, as merge_from() relies on.
bool SquidgeSet::remove_squidge(SetSquidge* s) {
    each_watcher([s](SquidgeSetWatcher* w) { w->curve_removed(s); });
    QORLinkOb* link = squidges_.find_link(s);
    if (link == nullptr) return false;
    delete GroupList::take_out(s);
    // Only the link is deleted here, not the curve it pointed to.
    delete squidges_.unlink(link);
    s->set_set(nullptr);
    return true;
}

// The set needs its id first, because the curves register under it. An id of 0 means that the
// table has to hand one out.
long SquidgeSet::register_ids(SquidgeTable& table) {
    if (id_ != 0) {
        table.add_set(id_, this);
    } else {
        id_ = table.add_new_set(this);
    }
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) curve_at(l)->register_ids(table, id_);
    return id_;
}

// Takes out the set's entry but leaves id_ as it is, so a later register_ids() uses the same
// number.
void SquidgeSet::unregister_ids(SquidgeTable& table) { table.remove_set(id_); }

SetSquidge* SquidgeSet::new_set_curve() const { return new SetSquidge; }

// Builds a set curve from another curve's knots and beads. The result is not added to this set;
// that is left to the caller, who also owns it.
SetSquidge* SquidgeSet::make_set_curve(const Squidge& source) {
    SetSquidge* s = new_set_curve();
    auto* set_source = dynamic_cast<const SetSquidge*>(&source);
    if (set_source != nullptr && !set_source->paint_flag()) s->set_paint_flag(false);
    for (Knot* k = source.head(); k != nullptr; k = k->next()) {
        Knot* made = s->make_knot(k->point(), k->in_handle(), k->out_handle());
        if (k->tangent_broken()) made->set_tangent_broken();
        made->set_corner(k->corner());
        s->append(made);
        if (k->beads() != nullptr) {
            for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
                Bead* again = nullptr;
                if (b->is_inactive_knot()) {
                    // Made without a host knot, which add_bead() on the next line is left to
                    // supply.
                    again = s->make_inactive_knot(b->t(), nullptr);
                    made->add_bead(again);
                } else {
                    again = made->add_bead_at(b->t());
                }
                // Watchers hear of each bead here, although the new curve is not in the set yet.
                if (again != nullptr) bead_added(again);
            }
        }
        if (k->next() == source.head()) break;
    }
    // Closed only after the last knot is appended; an empty curve has nothing to close.
    if (source.closed() && s->head() != nullptr) s->set_closed();
    return s;
}

void SquidgeSet::watcher_event_c(int n) {
    each_watcher([n](SquidgeSetWatcher* w) { w->event_c(n); });
}
void SquidgeSet::bead_added(Bead* b) {
    each_watcher([b](SquidgeSetWatcher* w) { w->bead_added(b); });
}
void SquidgeSet::watcher_event_d(int n) {
    each_watcher([n](SquidgeSetWatcher* w) { w->event_d(n); });
}
// detach_knot() calls this before it unlinks and deletes the bead, so watchers can still read it.
void SquidgeSet::bead_removing(Bead* b) {
    each_watcher([b](SquidgeSetWatcher* w) { w->bead_removing(b); });
}
void SquidgeSet::watcher_event_a(int n) {
    each_watcher([n](SquidgeSetWatcher* w) { w->event_a(n); });
}
void SquidgeSet::watcher_event_b(int n) {
    each_watcher([n](SquidgeSetWatcher* w) { w->event_b(n); });
}
// Reached from SetSquidge::changed(), so during a batch on a curve the watchers hear nothing until
// the batch ends.
void SquidgeSet::changed() {
    each_watcher([](SquidgeSetWatcher* w) { w->set_changed(); });
}
void SquidgeSet::edit_finished(const char* change_name) {
    each_watcher([change_name](SquidgeSetWatcher* w) { w->edit_finished(change_name); });
}

void SquidgeSet::delete_bead_cargo() {
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) curve_at(l)->delete_bead_cargo();
}

void SquidgeSet::delete_curve_cargo() {
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) curve_at(l)->delete_all_cargo();
}

void SquidgeSet::rebuild_selection() { select_list_->rebuild(*this); }

void SquidgeSet::group_selection() { groups_->group_selection(); }
void SquidgeSet::ungroup_selection() { groups_->ungroup_selection(); }

void SquidgeSet::set_display_flag_all(bool on) {
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) curve_at(l)->set_display_flag(on);
}

// Moves the curves over and deletes other, so the caller must not use that pointer again. Merging
// a set into itself is refused, as it would end in deleting this set.
void SquidgeSet::merge_from(SquidgeSet* other) {
    if (other == nullptr || other == this) return;
    while (QORLinkOb* l = other->squidges_.head()) {
        SetSquidge* s = curve_at(l);
        // Removal comes first because it takes the curve out of the other set's groups and clears
        // its back pointer; adding it then sets the new one. The groups themselves are not carried
        // over.
        other->remove_squidge(s);
        add_squidge(s);
    }
    delete other;
}

QORRectangle SquidgeSet::bounding_box() const {
    QORRectangle box;
    bool first = true;
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) {
        const QORRectangle r = curve_at(l)->bounding_box();
        // The first box is taken as it stands, since uniting it with the default box could stretch
        // the result. A set without curves returns the default box.
        box = first ? r : box.united(r);
        first = false;
    }
    return box;
}

// Both sets go into one fresh table, and curves are paired by id. Registering gives ids to those
// that have none, so a comparison can change both sets.
int SquidgeSet::compare(SquidgeSet* other) {
    if (other == nullptr) return kIncompatible;
    SquidgeTable table;
    register_ids(table);
    const long a = other->register_ids(table);
    int result = kSame;
    for (QORLinkOb* l = squidges_.head(); l != nullptr; l = l->next()) {
        SetSquidge* p = curve_at(l);
        SetSquidge* q = table.find_squidge(p->get_id(), a);
        // The call is made on the other set's curve, so its answer is mirrored: kOtherHasMore
        // means that p, and so this set, has more. A curve without a partner counts the same way.
        // With curves 1 and 2 here and only 1 there, 2 finds no partner and the result is
        // kThisHasMore.
        const int b = q != nullptr ? q->compare_structure(table, p, true) : kOtherHasMore;
        if (b == kOtherHasMore) {
            if (result == kOtherHasMore) return kIncompatible;
            result = kThisHasMore;
        } else if (b == kThisHasMore) {
            if (result == kThisHasMore) return kIncompatible;
            result = kOtherHasMore;
        } else if (b == kIncompatible) {
            return kIncompatible;
        }
    }
    // Finds curves that only the other set has. Together with an extra on this side they make the
    // sets incompatible.
    for (QORLinkOb* l = other->squidges_.head(); l != nullptr; l = l->next()) {
        if (table.find_squidge(curve_at(l)->get_id(), id_) != nullptr) continue;
        if (result == kThisHasMore) return kIncompatible;
        result = kOtherHasMore;
    }
    return result;
}
