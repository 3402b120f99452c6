/*
 * Places the keys of a track on beads and turns those beads into positions, in-between points and
 * distances along their curve. A key carries a bead id; bead_of() resolves it through ids_, which
 * has to be filled from the same curves_, and the geometric queries start from the bead it
 * returns. keys_by_bead_ is the reverse index, from bead id to key. It is not stored, so a policy
 * read from a stream starts with an empty index until add_key() or refresh() fills it.
 */
#include "PathNumericColumnPolicy.h"

#include <new>

#include "BaseCellList.h"
#include "Bead.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Dictionary.h"
#include "KeyCell.h"
#include "NumericSubColumn.h"
#include "PathKeyCell.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SetElements.h"
#include "Squidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"
#include "SubColumn.h"

QOR_DEFINE_CLASS(PathNumericColumnPolicy, "NumericColumnPolicy", -1)

namespace {

constexpr unsigned kKeyIndexSize = 100;

Squidge* squidge_of(const Bead* b) { return b && b->knot() ? b->knot()->squidge() : nullptr; }

// The first knot of an open curve, reached backwards from k.
Knot* first_knot(const Squidge& s, Knot* k) {
    // The knot count bounds the walk, so prev() links that form a ring end it too instead of
    // looping for ever.
    const int limit = s.knot_count();
    for (int i = 0; k != nullptr && k->prev() != nullptr && i <= limit; ++i) k = k->prev();
    return k;
}

CurvePosition start_of(const Squidge& s, Knot* k) {
    return CurvePosition{s.closed() ? s.head() : first_knot(s, k), 0.0};
}

Vector as_vector(const Vector2& p) { return Vector(2, p.x, p.y); }

}  // namespace

PathNumericColumnPolicy::PathNumericColumnPolicy(NumericSubColumn* track)
    : NumericColumnPolicy(track),
      curves_(new SquidgeSet),
      ids_(new SquidgeTable),
      keys_by_bead_(new NameKeyDictionary(kKeyIndexSize)) {
    curves_->register_ids(*ids_);
}

PathNumericColumnPolicy::PathNumericColumnPolicy(QORIStream& in)
    : NumericColumnPolicy(in), keys_by_bead_(new NameKeyDictionary(kKeyIndexSize)) {
    if (in.error() == 0) curves_ = read_owned<SquidgeSet>(in);
    // A policy always has its curves: a stored null gives an empty set.
    if (curves_ == nullptr) curves_ = new SquidgeSet;
    ids_ = new SquidgeTable;
    if (in.error() == 0) curves_->register_ids(*ids_);
}

PathNumericColumnPolicy::~PathNumericColumnPolicy() {
    delete curves_;
    delete ids_;
    delete keys_by_bead_;
}

void PathNumericColumnPolicy::storer(QOROStream& out) const {
    NumericColumnPolicy::storer(out);
    out << static_cast<const QORObject*>(curves_);
}

NumericColumnPolicy* PathNumericColumnPolicy::clone_for(NumericSubColumn* track) const {
    auto* p = new PathNumericColumnPolicy(track);
    // The constructor made an empty set and table. Both are replaced, since ids_ must describe the
    // copied curves and not the empty set. refresh() then indexes the keys already on the new
    // track; keys added later need add_key().
    delete p->curves_;
    delete p->ids_;
    p->curves_ = curves_->copy();
    p->ids_ = new SquidgeTable;
    p->curves_->register_ids(*p->ids_);
    p->refresh();
    return p;
}

Bead* PathNumericColumnPolicy::bead_of(KeyCell* key) const {
    auto* pk = dynamic_cast<PathKeyCell*>(key);
    if (pk == nullptr || ids_ == nullptr || curves_ == nullptr) return nullptr;
    return dynamic_cast<Bead*>(ids_->find_bead_knot(pk->bead_id(), curves_->get_id()));
}

Vector PathNumericColumnPolicy::key_value(KeyCell& key) {
    Bead* b = bead_of(&key);
    return as_vector(b ? b->compute_position_fast() : Vector2(0.0, 0.0));
}

Vector PathNumericColumnPolicy::interpolate(InbetweenCell& cell) {
    if (ids_ == nullptr) return Vector(2);
    KeyCell* key = cell.key();
    Bead* a = bead_of(key);
    Bead* b = key ? bead_of(key->next_key()) : nullptr;
    return as_vector(path_point(a, b, cell.ratio()));
}

Vector2 PathNumericColumnPolicy::path_point(Bead* a, Bead* b, double f) const {
    if (a == nullptr) return Vector2(0.0, 0.0);
    Squidge* s = squidge_of(a);
    // No path joins beads on different curves, so the in-between stays at the first bead.
    if (b == nullptr || s == nullptr || squidge_of(b) != s) return a->compute_position_fast();
    int direction;
    // A closed curve can be travelled both ways and the shorter one is taken: beads 10 apart one
    // way and 30 the other use the 10. On an open curve the order of the two beads settles the
    // direction.
    if (s->closed())
        direction = s->distance_between(a, b, -1) < s->distance_between(a, b, +1) ? -1 : +1;
    else
        direction = s->compare_elements(a, b);
    const double d = s->distance_between(a, b, direction);
    const CurvePosition p = s->step_along(CurvePosition{a->knot(), a->t()}, direction, d * f);
    if (p.knot == nullptr) return a->compute_position_fast();
    return p.knot->segment_point_fast(p.t);
}

double PathNumericColumnPolicy::distance_to_key(KeyCell* key) {
    Bead* q = bead_of(key);
    Squidge* s = squidge_of(q);
    if (s == nullptr) return 0.0;
    if (!s->closed()) return s->distance_between(first_knot(*s, q->knot()), q, +1);
    SubColumn* track = key->subcolumn();
    if (track == nullptr) return 0.0;
    // Along the shorter way between consecutive keys, so it may turn negative.
    // Keys whose beads are missing or on another curve add nothing.
    auto* first = static_cast<KeyCell*>(track->keys().head());
    Bead* previous = bead_of(first);
    // On a closed curve of length 40 with keys at 5, 35 and 25, r starts at 5. From 35 back to 5
    // is the shorter way, 10 against 30, so the second key gets -5, and the third gets -15 in the
    // same manner.
    double r = squidge_of(previous) == s ? s->distance_between(s->head(), previous, +1) : 0.0;
    for (KeyCell* k = first; k != nullptr && k != key;) {
        k = k->next_key();
        if (k == nullptr) break;
        Bead* l = bead_of(k);
        // Skipping leaves previous alone, so the next key on this curve is measured from the last
        // bead that was on it.
        if (squidge_of(l) != s) continue;
        if (squidge_of(previous) == s) {
            const double back = s->distance_between(previous, l, -1);
            const double fwd = s->distance_between(previous, l, +1);
            r = fwd >= back ? r - back : r + fwd;
        }
        previous = l;
    }
    return r;
}

void PathNumericColumnPolicy::place_key_at(KeyCell* key, double d) {
    Bead* q = bead_of(key);
    Squidge* s = squidge_of(q);
    if (s == nullptr) return;
    // On an open curve d has the same origin as distance_to_key(). On a closed one it counts from
    // the head knot, without regard to the keys before this one.
    const CurvePosition p = s->step_along(start_of(*s, q->knot()), +1, d);
    if (p.knot == nullptr) return;
    s->move_bead(q, p.knot, p.t);
    if (auto* sb = dynamic_cast<SetBead*>(q)) sb->curve_changed();
}

double PathNumericColumnPolicy::curve_length_of(KeyCell* key) {
    Squidge* s = squidge_of(bead_of(key));
    return s ? s->total_length() : 0.0;
}

bool PathNumericColumnPolicy::is_break(KeyCell* key) {
    KeyCell* next = key ? key->next_key() : nullptr;
    // The last key has nothing to run to and counts as a break, whereas a key with a missing bead,
    // its own or the next one's, does not.
    if (next == nullptr) return true;
    Bead* a = bead_of(key);
    Bead* b = bead_of(next);
    if (a == nullptr || b == nullptr) return false;
    return squidge_of(a) != squidge_of(b);
}

void PathNumericColumnPolicy::add_key(KeyCell* key) {
    auto* pk = dynamic_cast<PathKeyCell*>(key);
    if (pk == nullptr || keys_by_bead_ == nullptr) return;
    keys_by_bead_->insert(static_cast<unsigned>(pk->bead_id()), pk);
}

void PathNumericColumnPolicy::remove_key(KeyCell* key) {
    auto* pk = dynamic_cast<PathKeyCell*>(key);
    if (pk == nullptr || keys_by_bead_ == nullptr) return;
    // Removal goes by the id the key holds now, so take a key out before changing its bead id, or
    // the old entry stays behind.
    keys_by_bead_->remove(static_cast<unsigned>(pk->bead_id()));
}

PathKeyCell* PathNumericColumnPolicy::key_for_bead(long id) const {
    QORObject* ob = nullptr;
    if (keys_by_bead_ == nullptr || !keys_by_bead_->find(static_cast<unsigned>(id), ob)) return nullptr;
    // add_key() files only PathKeyCells here, which is what this cast relies on.
    return static_cast<PathKeyCell*>(ob);
}

void PathNumericColumnPolicy::refresh() {
    if (track() == nullptr) return;
    for (BaseCell* c = track()->keys().head(); c; c = c->next()) add_key(static_cast<KeyCell*>(c));
}
