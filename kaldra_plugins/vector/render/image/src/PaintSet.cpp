/*
 * Keeps fills and strokes in a front-to-back ordering and ties them to the curves they paint.
 * Attaching hangs cargo objects on curves and curve beads that lead back to the paint, and
 * detaching takes them off again. Lookup, visiting, resolving and attachment all walk the ordering
 * from its head, while insertion, removal and merging are handed to it. The base class copes with
 * having no ordering at all, and the derived set creates one and deletes it. Watchers held by the
 * set hear of changes and, at the end, that the set is going.
 */
#include "PaintSet.h"

#include "Bead.h"
#include "Fill.h"
#include "PaintCargo.h"
#include "PaintWatchers.h"
#include "QORClass.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "StreamRefs.h"
#include "Stroke.h"

QOR_DEFINE_ABSTRACT_CLASS(BasePaintSet, "QORObject", -1)
QOR_DEFINE_CLASS(PaintSet, "BasePaintSet", -1)

namespace {
const char* const kSource = "kaldra_plugins/vector/render/image/src/PaintSet";

// Old holders go first, so attaching twice still leaves one cargo for each curve of the fill. Each
// cargo is entered both in the fill's holder list and on the curve, which lets either side reach
// the other.
void attach_fill(Fill* f) {
    f->release_holders();
    auto* list = new QORLinkedList;
    f->set_holders(list);
    for (int i = 0; i < f->curve_count(); ++i) {
        SetSquidge* c = f->curve(i);
        // A curve slot may be empty; it gets no cargo, so the holder list can be shorter than
        // curve_count().
        if (c == nullptr) continue;
        auto* cargo = new FillCurveCargo(c, f);
        list->append(cargo);
        c->add_cargo(cargo);
    }
}

// Puts one cargo on the stroke's curve and one on each curve bead it uses. Releasing the stroke's
// own cargo first is what makes the repeated bead test below valid: any cargo of this stroke met
// in the loop was set in this same pass.
void attach_stroke(Stroke* s) {
    s->release_cargo();
    if (SetSquidge* c = s->curve()) {
        auto* h = new StrokeCurveCargo(c, s);
        c->add_cargo(h);
        s->set_curve_holder(h);
    }
    for (StrokeBead* b = s->first_bead(); b != nullptr;) {
        // The next bead is fetched before b is handled, because b may be dropped from the stroke
        // below.
        StrokeBead* next = b->next();
        // The cast gives null for a missing bead or one that is not a SetBead; such a stroke bead
        // is passed over without cargo.
        auto* sb = dynamic_cast<SetBead*>(b->bead());
        auto* held = sb != nullptr ? dynamic_cast<StrokeBeadCargo*>(sb->cargo()) : nullptr;
        if (held != nullptr && held->stroke_bead() != nullptr && held->stroke_bead()->stroke() == s) {
            // The stroke's own cargo went above, so an earlier bead of this
            // stroke sits here too.
            s->drop_repeated_bead(b);
        } else if (sb != nullptr) {
            // A bead carries one cargo: whatever it had goes.
            if (BeadCargo* old = sb->cargo()) {
                sb->release_cargo(old);
                delete old;
            }
            // The new cargo is recorded on the curve bead and on the stroke bead, so both name the
            // same object.
            auto* cargo = new StrokeBeadCargo(sb, b);
            sb->set_cargo(cargo);
            b->set_cargo(cargo);
        }
        b = next;
    }
}

// No holder list means the fill is not attached, and nothing is done. An entry without an object
// is only reported; the release still goes ahead.
void detach_fill(Fill* f) {
    QORLinkedList* h = f->holders();
    if (h == nullptr) return;
    for (QORLinkOb* l = h->head(); l != nullptr; l = l->next())
        if (l->object() == nullptr)
            program_error_stream(kSource, __LINE__) << "tried to remove nonexistant holder\n";
    f->release_holders();
}
}  // namespace

// ---- BasePaintSet ----

BasePaintSet::BasePaintSet(const BasePaintSet& o) : QORObject(o), name_(o.name_) {}

// Streams of version 10 or less hold neither ordering nor name, so both keep their defaults and
// the set may have no ordering. The name is read only when the ordering came in without error.
BasePaintSet::BasePaintSet(QORIStream& in) : QORObject(in) {
    if (in.version() <= 10) return;
    // The ordering belongs to the set reading it.
    ordering_ = read_owned<PaintOrdering>(in);
    if (in.error() == 0) name_ = QORString(in);
}

// Every watcher still listed is told before the list is cleared, while all of them are alive. The
// ordering is not deleted here; PaintSet does that in its own destructor.
BasePaintSet::~BasePaintSet() {
    if (watchers_ != nullptr) {
        for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next())
            static_cast<PaintSetWatcher*>(l->object())->set_going(this);
        watchers_->clear_and_delete();
        delete watchers_;
    }
}

// The order of writing, ordering and then name, must stay that of the reading constructor.
void BasePaintSet::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(ordering_);
    out.store(name_);
}

// The caller owns the iterator. It is never null: without an ordering a message goes out and the
// iterator returned has nothing to give.
PaintSetIterator* BasePaintSet::order_iterator() {
    if (ordering_ == nullptr) {
        program_error_stream(kSource, __LINE__) << "order iterator invoked on null order\n";
        return new PaintSetIterator(nullptr);
    }
    return new PaintSetIterator(ordering_->iterator_for(this));
}

// False means the squidge set was null or had id 0 and nothing was touched. Paint that cannot be
// resolved is removed and deleted, and the result is still true.
bool BasePaintSet::resolve_all(SquidgeSet* set, SquidgeTable* table) {
    if (set == nullptr || set->get_id() == 0) return false;
    if (ordering_ == nullptr) return true;
    QORLinkedList& order = ordering_->order();
    for (QORLinkOb* l = order.head(); l != nullptr;) {
        // Taken before the removal, which may do away with the current link.
        QORLinkOb* next = l->next();
        auto* p = static_cast<PaintOb*>(l->object());
        if (p != nullptr && !p->resolve(set, table)) {
            ordering_->remove(p);
            delete p;
        }
        l = next;
    }
    return true;
}

// Visits selected paint only. go_on is asked before every entry, selected or not, and a false
// answer ends the walk; an empty go_on never stops it.
void BasePaintSet::for_each_paint(const std::function<bool()>& go_on, const std::function<void(PaintOb*)>& visit) {
    if (ordering_ == nullptr) return;
    OrderingIterator it(ordering_->order());
    while (PaintOb* p = it.next()) {
        if (go_on && !go_on()) return;
        if (p->is_selected() && visit) visit(p);
    }
}

// The first match from the front wins, so where two paints share a label the one further back is
// not found.
PaintOb* BasePaintSet::find_paint(int label) {
    if (ordering_ == nullptr) return nullptr;
    OrderingIterator it(ordering_->order());
    while (PaintOb* p = it.next())
        if (p->label() == label) return p;
    return nullptr;
}

// Paint is attached from front to back. Where two strokes use one curve bead, the one further back
// is attached last and ends up holding it.
void BasePaintSet::attach() {
    if (ordering_ == nullptr) return;
    OrderingIterator it(ordering_->order());
    while (PaintOb* p = it.next()) {
        p->set_owner(this);
        // The type number picks the branch and the cast confirms it; paint that fails either test
        // only gets its owner set.
        if (p->paint_type() == 1) {
            if (auto* f = dynamic_cast<Fill*>(p)) attach_fill(f);
        } else if (p->paint_type() == 0) {
            if (auto* s = dynamic_cast<Stroke*>(p)) attach_stroke(s);
        }
    }
}

void BasePaintSet::detach() {
    if (ordering_ == nullptr) return;
    OrderingIterator it(ordering_->order());
    while (PaintOb* p = it.next()) {
        // Detaching loosens paint from curves, not from the set, so the owner stays this set.
        p->set_owner(this);
        if (auto* f = dynamic_cast<Fill*>(p))
            detach_fill(f);
        else if (auto* s = dynamic_cast<Stroke*>(p))
            s->release_cargo();
    }
}

// The list is made for the first watcher. A watcher still on it when the set is destroyed is
// cleared along with it, and w must not be null.
void BasePaintSet::add_watcher(PaintSetWatcher* w) {
    if (watchers_ == nullptr) watchers_ = new QORLinkedList;
    watchers_->append(w);
    w->watch(this);
}

bool BasePaintSet::remove_watcher(PaintSetWatcher* w) {
    if (watchers_ == nullptr) return false;
    watchers_->remove(w);
    return true;
}

// A watcher must stay on the list during changed(), since the way to the next one is read from its
// link afterwards.
void BasePaintSet::broadcast(const char* change) {
    if (watchers_ == nullptr) return;
    for (QORLinkOb* l = watchers_->head(); l != nullptr; l = l->next())
        static_cast<PaintSetWatcher*>(l->object())->changed(change);
}

// ---- PaintSet ----

PaintSet::PaintSet() { ordering_ = new PaintOrdering; }

PaintSet::PaintSet(const PaintSet& o)
    : BasePaintSet(o), numbering_(o.numbering_), stored_flag_(o.stored_flag_), last_label_(o.last_label_) {
    // The base copy brings over the name but no ordering or watchers. The new ordering is separate
    // but lists the same paint objects as the source.
    ordering_ = o.ordering_ != nullptr ? new PaintOrdering(*o.ordering_) : new PaintOrdering;
}

PaintSet::PaintSet(QORIStream& in) : BasePaintSet(in) {
    if (in.error() != 0) return;
    // The first number is read only to step over it. The flag travels as an integer, so any
    // nonzero value counts as true.
    int format = 0, stored = 0;
    in >> format >> numbering_ >> stored >> last_label_;
    stored_flag_ = stored != 0;
}

PaintSet::~PaintSet() {
    PaintOrdering* o = ordering_;
    // Cleared before the delete, so anything that asks this set for its ordering during the
    // deletion finds null. The base destructor runs later, so watchers hear of the end when the
    // ordering is already gone.
    ordering_ = nullptr;
    delete o;
}

void PaintSet::storer(QOROStream& out) const {
    BasePaintSet::storer(out);
    // The leading 10 fills the place that the reading constructor reads and ignores.
    out << 10 << numbering_ << (stored_flag_ ? 1 : 0) << last_label_;
}

void PaintSet::add_paint_set(BasePaintSet* source, int flag) {
    if (ordering_ != nullptr && source != nullptr) ordering_->merge_order(source->ordering(), this, flag);
}

void PaintSet::add_paint(PaintOb* p) {
    if (p == nullptr) return;
    // A set read from an old stream may have no ordering yet.
    if (ordering_ == nullptr) ordering_ = new PaintOrdering;
    p->set_owner(this);
    ordering_->insert(p);
    // Labels are given only while numbering is on. The counter is raised first, so with
    // last_label_ at 0 the first paint gets label 1.
    if (numbering_ != 0) p->set_label(++last_label_);
}

// Null means the paint was not in the ordering, and its owner is then left alone. Otherwise the
// paint is handed back without an owner and is not deleted.
PaintOb* PaintSet::remove_paint(PaintOb* p) {
    if (ordering_ == nullptr || ordering_->remove(p) == nullptr) return nullptr;
    p->set_owner(nullptr);
    return p;
}
