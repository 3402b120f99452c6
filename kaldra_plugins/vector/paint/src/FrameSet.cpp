/*
 * Holds the curves of a frame and keeps their ids registered in a squidge table under the set's
 * own id, so that a curve can be found there without walking the list. Adding, removing and
 * replacing a curve update list and table together. Interpolation changes this set in place,
 * pairing its curves with another set's by id; the beads on paired curves are blended by a
 * separate call.
 */
#include "FrameSet.h"

#include <unordered_set>
#include <vector>

#include "FrameElements.h"
#include "ProgramError.h"
#include "QORClass.h"
#include "QORLinkedList.h"
#include "SquidgeTable.h"

QOR_DEFINE_CLASS(FrameSet, "SquidgeSet", -1)

namespace {

constexpr const char* kSource = "kaldra_plugins/vector/paint/src/FrameSet";

bool read_flag(QORIStream& in) {
    int v = 0;
    in >> v;
    return v != 0;
}

FrameSquidge* frame_curve(QORLinkOb* l) { return dynamic_cast<FrameSquidge*>(l->object()); }

}  // namespace

FrameSet::FrameSet(SquidgeTable* table) : table_(table) {
    if (table_ != nullptr) register_ids(*table_);
}

FrameSet::FrameSet(const FrameSet& o, SquidgeTable* table) : SquidgeSet(), table_(table != nullptr ? table : o.table_) {
    key = o.key;
    second = o.second;
    // Must precede the loop, since add_squidge() registers the curves under this set's id.
    if (table_ != nullptr) register_ids(*table_);
    for (QORLinkOb* l = o.squidges().head(); l != nullptr; l = l->next()) {
        if (FrameSquidge* c = frame_curve(l)) add_squidge(c->copy());
    }
}

FrameSet::FrameSet(QORIStream& in) : SquidgeSet(in) {
    if (in.error() != 0) return;
    int sub = 0;
    if (in.version() < 20) in >> sub;
    key = read_flag(in);
    // Older streams carry an extra number, and a value from 1 to 1000 means no second flag
    // follows: 5 skips this read, while 0, or a stream of version 20 or later, takes it.
    if (!(sub >= 1 && sub <= 1000)) second = read_flag(in);
    // Curves of another class would break every frame operation.
    for (QORLinkOb* l = squidges().head(); l != nullptr && in.error() == 0; l = l->next())
        if (frame_curve(l) == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

FrameSet::~FrameSet() {
    if (table_ != nullptr) unregister_ids(*table_);
}

void FrameSet::storer(QOROStream& out) const {
    SquidgeSet::storer(out);
    out << (key ? 1 : 0) << (second ? 1 : 0);
}

void FrameSet::add_squidge(SetSquidge* s) {
    if (s == nullptr) return;
    if (table_ != nullptr) s->register_ids(*table_, get_id());
    SquidgeSet::add_squidge(s);
}

bool FrameSet::remove_squidge(SetSquidge* s) {
    // Membership is checked first so that a curve from elsewhere is not unregistered under this
    // set's id. A removed curve is not deleted here; the caller has to do that.
    if (s == nullptr || squidges().find_link(s) == nullptr) return false;
    if (table_ != nullptr) s->unregister_ids(*table_, get_id(), true);
    return SquidgeSet::remove_squidge(s);
}

SetSquidge* FrameSet::new_set_curve() const { return new FrameSquidge; }

void FrameSet::changed() {
    key = true;
    changed_ = true;
    SquidgeSet::changed();
}

void FrameSet::link_to_table(SquidgeTable* table) {
    // Runs while the old table and id are still in place, as both are needed to undo the
    // registration. The id is then cleared before registering with the new table; with a null
    // table it stays 0 and curve() walks the list.
    if (table_ != nullptr && get_id() != 0) unregister_ids(*table_);
    table_ = table;
    set_id(0);
    if (table_ != nullptr) register_ids(*table_);
}

FrameSquidge* FrameSet::curve(long id) const {
    if (id == 0) return nullptr;
    // The table is keyed by curve id and set id together, so a set whose id is 0 falls back to the
    // scan.
    if (table_ != nullptr && get_id() != 0)
        return dynamic_cast<FrameSquidge*>(table_->find_squidge(id, get_id()));
    for (QORLinkOb* l = squidges().head(); l != nullptr; l = l->next()) {
        FrameSquidge* c = frame_curve(l);
        if (c != nullptr && c->get_id() == id) return c;
    }
    return nullptr;
}

bool FrameSet::replace_squidge(SetSquidge* old_curve, SetSquidge* new_curve) {
    if (old_curve != nullptr && new_curve != nullptr) {
        QORLinkOb* link = squidges().find_link(old_curve);
        if (link == nullptr) {
            program_error_stream(kSource, __LINE__) << "Failed to find squidge to replace\n";
            return false;
        }
        // Reusing the link keeps the curve's position in the list. With one argument null the call
        // becomes a plain add or remove, and with both null it does nothing and returns true.
        link->set_object(new_curve);
        if (!old_curve->hand_over_cargo(new_curve))
            program_error_stream(kSource, __LINE__) << "Failed to move cargo for squidge\n";
        if (table_ != nullptr) {
            old_curve->unregister_ids(*table_, get_id(), true);
            new_curve->register_ids(*table_, get_id());
        }
        // The old curve is detached but not deleted, so it remains the caller's to dispose of.
        old_curve->set_set(nullptr);
        new_curve->set_set(this);
        // This path bypasses add_squidge(), so the watchers are told of the new curve here.
        if (QORLinkedList* w = watchers()) {
            for (QORLinkOb* l = w->head(); l != nullptr; l = l->next())
                static_cast<SquidgeSetWatcher*>(l->object())->curve_added(new_curve);
        }
    } else if (old_curve != nullptr) {
        remove_squidge(old_curve);
    } else if (new_curve != nullptr) {
        add_squidge(new_curve);
    }
    return true;
}

void FrameSet::interpolate_squidges(double t, const FrameSet& other) {
    const double w = 1.0 - t;
    // Ids are gathered up front because the loop below removes and adds curves, which would upset
    // a walk of the list. Those of this set come first, and an id found in both is kept once.
    std::vector<long> ids;
    std::unordered_set<long> seen;
    for (const FrameSet* s : {static_cast<const FrameSet*>(this), &other})
        for (QORLinkOb* l = s->squidges().head(); l != nullptr; l = l->next())
            if (FrameSquidge* c = frame_curve(l); c != nullptr && seen.insert(c->get_id()).second) ids.push_back(c->get_id());
    for (long id : ids) {
        FrameSquidge* p = curve(id);
        FrameSquidge* q = other.curve(id);
        if (p != nullptr && q != nullptr) {
            // At t = 0.25 a shared curve becomes 0.75 of its own and 0.25 of the other's. At
            // exactly 1 it is replaced by a copy, and at 0 it is left alone.
            if (t == 1.0) {
                remove_squidge(p);
                delete p;
                add_squidge(q->copy());
            } else if (t != 0.0) {
                p->interpolate(w, *q, t);
            }
        } else if (p != nullptr) {
            // A curve missing from the other set disappears as soon as t exceeds 0, while one
            // missing from this set appears only at t = 1. At t = 0.5 just the shared curves
            // remain.
            if (t > 0.0) {
                remove_squidge(p);
                delete p;
            }
        } else if (q != nullptr && t == 1.0) {
            add_squidge(q->copy());
        }
    }
    key = key || other.key;
}

void FrameSet::interpolate_cargo(double t, const FrameSet& other, bool flag) {
    for (QORLinkOb* l = squidges().head(); l != nullptr; l = l->next()) {
        FrameSquidge* p = frame_curve(l);
        FrameSquidge* q = p != nullptr ? other.curve(p->get_id()) : nullptr;
        if (q != nullptr) p->interpolate_beads(1.0 - t, *q, t, flag);
    }
}
