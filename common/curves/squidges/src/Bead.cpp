/*
 * Beads evaluate lazily: changing the parameter or knot ends in refresh, which drops the cached
 * position and tangent, and the next query works them out again from the knot's segment. A list
 * chains beads through their own link fields in order of parameter and deletes them with itself.
 * Stream constructors run in two modes: alone, a list owns the beads it reads; inside a set,
 * ownership stays open until the set settles it.
 */
#include "Bead.h"

#include "PendingReads.h"
#include "QORClass.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(Bead, "BaseBeadKnot", 55)
QOR_DEFINE_CLASS(BeadList, "QORObject", 55)
QOR_DEFINE_CLASS(BeadData, "QORObject", -1)

Bead::Bead(QORIStream& in) : BaseBeadKnot(in) {
    PendingReads::made(this);
    const int v = in.version();
    if (v <= 19) {
        int ignored = 0;
        in >> ignored;
    }
    if (in.error() != 0) return;
    // Inside a set this read may be the one that creates the knot, so only the type is checked;
    // outside, the knot is merely borrowed.
    knot_ = PendingReads::current() != nullptr ? read_reference<Knot>(in) : read_borrowed<Knot>(in);
    // Older streams hold a placeholder object here; it must be consumed to reach the parameter,
    // and is dropped at once.
    if (v < 47) delete read_owned<BeadData>(in);
    in >> t_;
    if (in.error() != 0) return;
    if (t_ < 0.0) {
        program_error_stream("common/curves/squidges/src/Bead", __LINE__) << "Parameter < 0.0 in Bead load function - CHANGED TO 0.0\n";
        program_error_stream("common/curves/squidges/src/Bead", __LINE__) << "Parameter was " << t_ << "\n";
        t_ = 0.0;
    } else if (t_ > 1.0) {
        program_error_stream("common/curves/squidges/src/Bead", __LINE__) << "Parameter > 1.0 in Bead load function - CHANGED TO 1.0\n";
        program_error_stream("common/curves/squidges/src/Bead", __LINE__) << "Parameter was " << t_ << "\n";
        t_ = 1.0;
    }
    refresh();
}

// The neighbours' links are not mended here, so a bead in a list that lives on must be removed
// from it first.
Bead::~Bead() { PendingReads::gone(this); }

// Links and caches are not written: the list rebuilds the links from the order of its beads, and
// positions are recomputed on demand.
void Bead::storer(QOROStream& out) const {
    BaseBeadKnot::storer(out);
    out << static_cast<const QORObject*>(knot_);
    out << t_;
}

// After the segment's last bead the walk goes on to the knot that ends the segment; backwards, the
// first bead leads to the knot that starts it.
BaseBeadKnot* Bead::next_along() const {
    if (next_ != nullptr) return next_;
    return knot_ != nullptr ? knot_->next() : nullptr;
}

BaseBeadKnot* Bead::prev_along() const {
    if (prev_ != nullptr) return prev_;
    return knot_;
}

// The bead keeps its place in the list, so a change that could pass a neighbour belongs in
// BeadList::reposition.
void Bead::set_parameter(double t) {
    t_ = t;
    refresh();
}

void Bead::set_knot(Knot* k) {
    knot_ = k;
    refresh();
}

void Bead::refresh() {
    position_state_ = kNoPosition;
    tangent_valid_ = false;
    after_refresh();
}

// Only the parameter and knot carry over; the copy is unlinked, unselected and without a
// transform.
Bead* Bead::clone() const { return new Bead(t_, knot_); }

// A cached fast position does not satisfy this call and is replaced by the exact one, whereas
// position_fast accepts either.
Vector2 Bead::position() const {
    if (position_state_ == kExactPosition) return position_cache_;
    return compute_position();
}

Vector2 Bead::position_fast() const {
    if (position_state_ != kNoPosition) return position_cache_;
    return compute_position_fast();
}

Vector2 Bead::compute_position() const {
    before_evaluate();
    // Without a knot the old cache is returned and the state stays unchanged, so a later call
    // tries again.
    if (knot_ == nullptr) return position_cache_;
    // Read in place: four copies cost out-of-line destructors for every bead evaluated.
    const Vector2* v[4];
    knot_->segment_refs(v);
    if (knot_->next() != nullptr)
        position_cache_.copy_elements(bezier_point(*v[0], *v[1], *v[2], *v[3], t_));
    else
        position_cache_.copy_elements(*v[0]);
    position_state_ = kExactPosition;
    return position_cache_;
}

Vector2 Bead::compute_position_fast() const {
    before_evaluate();
    if (knot_ == nullptr) return position_cache_;
    Vector2 v[4];
    knot_->segment_points(v);
    if (knot_->next() != nullptr) {
        position_cache_ = bezier_point_fast(v[0], v[1], v[2], v[3], t_);
        position_state_ = kFastPosition;
    } else {
        position_cache_ = v[0];
        // With no following knot the result is the knot's own point, with no approximation in it,
        // so position() may reuse it.
        position_state_ = kExactPosition;
    }
    return position_cache_;
}

Vector2 Bead::tangent() const {
    if (!tangent_valid_ && knot_ != nullptr) {
        tangent_cache_ = knot_->tangent_direction(t_);
        tangent_valid_ = true;
    }
    return tangent_cache_;
}

Vector2 Bead::normal() const { return knot_ != nullptr ? knot_->normal(t_) : Vector2(); }

BeadList::BeadList(QORIStream& in) : QORObject(in) {
    if (in.version() < 36) {
        int ignored = 0;
        in >> ignored;
    }
    int n = 0;
    in >> n;
    if (in.error() != 0) return;
    if (n < 0) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    const bool in_set = PendingReads::current() != nullptr;
    read_pending_ = in_set;
    for (int i = 0; i < n; ++i) {
        // Inside a set a bead may have been read first elsewhere; the set
        // checks that each is in one list only.
        Bead* b = in_set ? read_reference<Bead>(in) : read_owned<Bead>(in);
        if (in.error() != 0) {
            // Outside a set nothing else owns a bead returned alongside an error; inside one, the
            // set frees it.
            if (!in_set) delete b;
            return;
        }
        // A bead with links is already in a list. The head test catches a repeat of the first bead
        // while it is alone, when both its links are still null.
        if (b == nullptr || b->prev_ != nullptr || b->next_ != nullptr || b == head_) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        append_unchecked(b);
    }
}

BeadList::~BeadList() {
    if (read_pending_) return;  // its beads are settled by the set being read
    Bead* b = head_;
    while (b != nullptr) {
        // The link has to be fetched before the delete destroys the bead holding it.
        Bead* next = b->next_;
        delete b;
        b = next;
    }
}

void BeadList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << count();
    for (const Bead* b = head_; b != nullptr; b = b->next_) out << static_cast<const QORObject*>(b);
}

int BeadList::count() const {
    int n = 0;
    for (const Bead* b = head_; b != nullptr; b = b->next_) ++n;
    return n;
}

void BeadList::append_unchecked(Bead* b) {
    b->prev_ = tail_;
    b->next_ = nullptr;
    if (tail_ != nullptr) {
        tail_->next_ = b;
    } else {
        head_ = b;
    }
    tail_ = b;
}

void BeadList::insert(Bead* b) {
    // Both 0 and 1 are accepted. A refused bead is not linked and stays with the caller.
    if (b->t_ < 0.0 || b->t_ > 1.0) {
        program_error_stream("common/curves/squidges/src/Bead", __LINE__) << "Bad parameter in BeadList::insert\n";
    } else if (head_ == nullptr) {
        b->prev_ = b->next_ = nullptr;
        head_ = tail_ = b;
    } else if (b->t_ < head_->t_) {
        b->prev_ = nullptr;
        b->next_ = head_;
        head_->prev_ = b;
        head_ = b;
    } else {
        // Stops at the last bead whose parameter is not greater: with 0.2, 0.5, 0.8 in the list, a
        // new 0.5 goes between 0.5 and 0.8.
        Bead* after = head_;
        while (after->next_ != nullptr && !(after->next_->t_ > b->t_)) after = after->next_;
        b->prev_ = after;
        b->next_ = after->next_;
        if (after->next_ != nullptr) {
            after->next_->prev_ = b;
        } else {
            tail_ = b;
        }
        after->next_ = b;
    }
    b->refresh();
}

// The bead is not deleted and its own link fields keep their old values; a successful insert
// overwrites them.
void BeadList::remove(Bead* b) {
    if (b->prev_ != nullptr) {
        b->prev_->next_ = b->next_;
    } else if (head_ == b) {
        head_ = b->next_;
    }
    if (b->next_ != nullptr) {
        b->next_->prev_ = b->prev_;
    } else if (tail_ == b) {
        tail_ = b->prev_;
    }
}

// The bead is unlinked before its parameter changes, because insert relies on the remaining beads
// being in order.
void BeadList::reposition(Bead* b, double t) {
    remove(b);
    b->t_ = t;
    insert(b);
    b->refresh();
}

BeadList* BeadList::clone(Knot* new_knot) const {
    auto* list = new BeadList;
    // Going from the tail, a copy with a smaller parameter than those before it becomes the head
    // without a search.
    for (const Bead* b = tail_; b != nullptr; b = b->prev_) {
        Bead* c = b->clone();
        c->knot_ = new_knot;
        list->insert(c);
        // An inserted copy either has a predecessor or is the head; one that is neither was
        // refused and has no owner.
        if (c->prev_ == nullptr && list->head_ != c) delete c;  // refused parameter
    }
    return list;
}

void BeadList::refresh_all() {
    for (Bead* b = head_; b != nullptr; b = b->next_) b->refresh();
}

// For a split at 0.25, the first part takes divisor 0.25 and offset 0, so 0.1 becomes 0.4; the
// second takes 0.75 and -0.25, so 0.7 becomes 0.6. A positive divisor keeps the order, and nothing
// is re-sorted.
void BeadList::rescale(Knot* k, double divisor, double offset) {
    for (Bead* b = head_; b != nullptr; b = b->next_) {
        if (k != nullptr) b->knot_ = k;
        if (divisor != 0.0) b->t_ = (b->t_ + offset) / divisor;
    }
    refresh_all();
}

// Parameters are not compared, so the caller must ensure that other's beads belong after these.
void BeadList::append_list(BeadList* other) {
    if (other == nullptr || other == this || other->head_ == nullptr) return;
    if (tail_ == nullptr) {
        head_ = other->head_;
    } else {
        tail_->next_ = other->head_;
        other->head_->prev_ = tail_;
    }
    tail_ = other->tail_;
    // Emptying other keeps its destructor from deleting the beads that moved.
    other->head_ = other->tail_ = nullptr;
}

// Squeezes two segments' beads into one whose join lies at a. With a = 0.4, a bead at 0.5 goes to
// 0.2 in this list and to 0.7 in other, so for a in [0, 1] plain appending keeps the order.
void BeadList::merge_after_refit(BeadList* other, Knot* k, double a) {
    for (Bead* b = head_; b != nullptr; b = b->next_) b->set_parameter(b->t_ * a);
    if (other == nullptr) return;
    for (Bead* b = other->head_; b != nullptr; b = b->next_) {
        b->set_parameter(b->t_ * (1.0 - a) + a);
        b->knot_ = k;
    }
    append_list(other);
}

BeadList* BeadList::cut_before(Bead* b) {
    auto* rest = new BeadList;
    if (b == nullptr) return rest;
    rest->head_ = b;
    // The old tail must be handed over before tail_ is moved back to b's predecessor. b has to be
    // in this list, and the caller owns the returned one.
    rest->tail_ = tail_;
    tail_ = b->prev_;
    if (tail_ != nullptr) {
        tail_->next_ = nullptr;
    } else {
        head_ = nullptr;
    }
    b->prev_ = nullptr;
    return rest;
}

BeadData::BeadData(QORIStream& in) : QORObject(in) {
    int ignored = 0;
    in >> ignored;
}

// The reader discards this integer, but it must be written to keep the stream aligned.
void BeadData::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << 1000;
}
