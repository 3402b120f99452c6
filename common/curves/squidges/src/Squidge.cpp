/*
 * Manages a curve as a doubly linked chain of knots which it owns, open with null ends or closed
 * into a ring where tail and head point at each other. Walks therefore stop either at null or when
 * the next knot is head_. Edits relink the chain, carry beads over to the knot that now starts
 * their segment with parameters to match, and refresh beads once the new neighbours are in place.
 * Points passed in are world coordinates, converted to local ones by the knots or make_knot. The
 * stamp is renewed when the transform is replaced or a knot reports a change.
 */
#include "Squidge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CubicFit.h"
#include "PendingReads.h"
#include "QORClass.h"
#include "StreamRefs.h"
#include "ViewTransform.h"

QOR_DEFINE_CLASS(Squidge, "QORObject", 55)

namespace {

void report(const char* text) { program_error_stream("common/curves/squidges/src/Squidge", __LINE__) << text; }

bool finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Every bead of the list: parameter t * scale + offset.
void remap(BeadList* list, double scale, double offset) {
    if (list == nullptr) return;
    for (Bead* b = list->head(); b != nullptr; b = b->next()) b->set_parameter(b->t() * scale + offset);
}

}  // namespace

CurvePosition position_of(const BaseBeadKnot* element) {
    CurvePosition pos;
    if (element == nullptr) return pos;
    if (element->kind() == 1) {
        if (auto* b = dynamic_cast<const Bead*>(element)) {
            pos.knot = b->knot();
            pos.t = b->t();
        }
        return pos;
    }
    // The cast gives null for an element that is not a Knot, so pos.knot may be null here as it is
    // for a null element.
    pos.knot = dynamic_cast<Knot*>(const_cast<BaseBeadKnot*>(element));
    return pos;
}

Squidge::Squidge() : stamp_(curve_stamp().value) {}

Squidge::Squidge(QORIStream& in) : QORObject(in), stamp_(curve_stamp().value) {
    if (in.version() <= 19) {
        int ignored = 0;
        in >> ignored;
    }
    int n = 0;
    int closed = 0;
    in >> n >> closed;
    if (in.error() != 0) return;
    if (n < 0) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    const bool in_set = PendingReads::current() != nullptr;
    read_pending_ = in_set;
    for (int i = 0; i < n; ++i) {
        // Inside a set a knot may have been read first elsewhere; it must not
        // be in a chain already, and the set settles the rest.
        Knot* k = in_set ? read_reference<Knot>(in) : read_owned<Knot>(in);
        if (in.error() != 0) {
            // Outside a set the knot was read as owned and no chain holds it yet, so it is freed
            // here; inside a set it is left to the set.
            if (!in_set) delete k;
            return;
        }
        // A sole knot in an open chain has null links on both sides, so only the comparison with
        // head_ shows that it was read a second time.
        if (k == nullptr || (in_set && (k->prev() != nullptr || k->next() != nullptr || k == head_))) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        append(k);
    }
    if (closed != 0 && head_ != nullptr) set_closed();
}

Squidge::~Squidge() {
    if (read_pending_) return;  // its knots are settled by the set being read
    // Breaks a ring so that the loop ends at null; otherwise it would come round to the head
    // already deleted.
    if (tail_ != nullptr) tail_->set_next(nullptr);
    Knot* k = head_;
    while (k != nullptr) {
        Knot* next = k->next();
        delete k;
        k = next;
    }
}

int Squidge::knot_count() const {
    int n = 0;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        ++n;
        // A walk round a ring has to stop before the head comes up again; a single closed knot is
        // its own next and counts as 1.
        if (k->next() == head_) break;
    }
    return n;
}

void Squidge::storer(QOROStream& out) const {
    QORObject::storer(out);
    const bool knots = inq_store_knots();
    // Without knots the count written is 0, so a reader expects none after the header.
    out << (knots ? knot_count() : 0) << (closed_ ? 1 : 0);
    if (!knots) return;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        out << static_cast<const QORObject*>(k);
        if (k->next() == head_) break;
    }
}

// Only joins the pointers; closed_ is left to the callers. A sole knot becomes its own neighbour
// on both sides.
void Squidge::link_ends() {
    if (head_ == nullptr) return;
    head_->set_prev(tail_);
    tail_->set_next(head_);
}

void Squidge::append(Knot* k) {
    if (k == nullptr) {
        report("Append NULL knot in Squidge::append\n");
        return;
    }
    k->set_squidge(this);
    if (head_ == nullptr) {
        head_ = tail_ = k;
        k->set_prev(nullptr);
        k->set_next(nullptr);
        return;
    }
    k->set_prev(tail_);
    tail_->set_next(k);
    // The old tail now starts a segment leading to k, so its beads are refreshed, after set_next
    // because their places depend on the end knot.
    tail_->refresh_beads();
    tail_ = k;
    if (closed_) {
        k->set_next(head_);
        head_->set_prev(k);
    } else {
        k->set_next(nullptr);
    }
}

void Squidge::prepend(Knot* k) {
    if (k == nullptr) {
        report("Prepend NULL knot in Squidge::prepend\n");
        return;
    }
    k->set_squidge(this);
    if (head_ == nullptr) {
        head_ = tail_ = k;
        return;
    }
    k->set_next(head_);
    head_->set_prev(k);
    head_ = k;
    if (closed_) {
        tail_->set_next(k);
        k->set_prev(tail_);
        // In a ring the tail's segment now ends at the new head, so its beads have moved.
        tail_->refresh_beads();
    }
}

void Squidge::insert(Knot* after, Knot* k) {
    if (k == nullptr) {
        report("Insert null Knot in Squidge::insert\n\n");
        return;
    }
    k->set_squidge(this);
    if (after != nullptr) {
        k->set_prev(after);
        k->set_next(after->next());
        after->set_next(k);
        if (k->next() != nullptr) k->next()->set_prev(k);
        // In a ring k has by now taken head_ as its next and become the head's prev, so moving
        // tail_ is enough to keep the ring whole.
        if (after == tail_) tail_ = k;
    } else {
        prepend(k);
    }
    k->refresh_all_beads();
}

// Takes k out of the chain but leaves k's own pointers as they were. Returns true only when an
// open curve lost its tail and still has other knots, which tells del_knot that the new tail's
// segment is gone. The last branch needs k to have both neighbours.
bool Squidge::unlink_knot(Knot* k) {
    if (head_ == k && tail_ == k) {
        head_ = tail_ = nullptr;
        return false;
    }
    if (closed_ && k == head_) {
        head_ = k->next();
        head_->set_prev(tail_);
        tail_->set_next(head_);
    } else if (closed_ && k == tail_) {
        tail_ = k->prev();
        tail_->set_next(head_);
        head_->set_prev(tail_);
    } else if (k == head_) {
        head_ = k->next();
        head_->set_prev(nullptr);
    } else if (k == tail_) {
        tail_ = k->prev();
        tail_->set_next(nullptr);
        return true;
    } else {
        k->prev()->set_next(k->next());
        k->next()->set_prev(k->prev());
    }
    return false;
}

void Squidge::del_knot(Knot* k) {
    if (k == nullptr) {
        report("Null deletion in del_knot\n");
        return;
    }
    const bool only = head_ == k && tail_ == k;
    const bool open_head = !closed_ && k == head_;
    // The receiver is the knot whose segment will take in k's. It is chosen before unlinking,
    // which changes the head_ and tail_ that the choice depends on.
    Knot* receiver = nullptr;
    if (closed_ && k == head_) {
        receiver = tail_;
    } else if (closed_ && k == tail_) {
        receiver = k->prev();
    } else if (!closed_ && k != head_ && k != tail_) {
        receiver = k->prev();
    }
    const bool open_tail = unlink_knot(k);
    // With k the only knot, or the head of an open curve, no segment is left to take its beads,
    // and they stay in k's list. This function does not delete k in any case.
    if (only || open_head) return;
    if (open_tail) {
        delete tail_->take_beads();  // its segment is gone
        return;
    }
    if (receiver == nullptr) return;
    if (receiver == k) return;
    // The receiver's segment now spans two old ones, each half the parameter range.
    BeadList* mine = k->take_beads();
    BeadList* theirs = receiver->take_beads();
    const bool mine_empty = mine == nullptr || mine->is_empty();
    const bool theirs_empty = theirs == nullptr || theirs->is_empty();
    // On the joined segment a bead halfway along the receiver's old part belongs at 0.25, and one
    // halfway along k's part at (0.5 + 1) / 2 = 0.75.
    if (!mine_empty && !theirs_empty) {
        theirs->rescale(nullptr, 2.0, 0.0);
        mine->rescale(receiver, 2.0, 1.0);
        theirs->append_list(mine);
        delete mine;
        receiver->set_beads(theirs);
    } else if (theirs_empty && mine != nullptr) {
        mine->rescale(receiver, 2.0, 1.0);
        delete theirs;
        receiver->set_beads(mine);
    } else {
        if (theirs != nullptr) theirs->rescale(nullptr, 2.0, 0.0);
        delete mine;
        receiver->set_beads(theirs);
    }
}

// Unlike del_knot it deletes k, whose destructor frees its beads, and merges nothing into the
// neighbour.
void Squidge::del_knot_and_beads(Knot* k) {
    if (k == nullptr) {
        report("Null deletion in del_knot_and_beads\n");
        return;
    }
    unlink_knot(k);
    if (tail_ != nullptr) tail_->refresh_beads();
    delete k;
}

void Squidge::join_after(Squidge* other) {
    if (other == nullptr || other == this || other->head_ == nullptr) return;
    if (head_ == nullptr) {
        head_ = other->head_;
        tail_ = other->tail_;
        closed_ = other->closed_;
    } else if (!other->closed_) {
        // Null for an open curve and the head for a closed one, so the same splice serves both:
        // other's tail is linked to whatever followed this tail.
        Knot* after_tail = tail_->next();
        tail_->set_next(other->head_);
        other->head_->set_prev(tail_);
        other->tail_->set_next(after_tail);
        if (after_tail != nullptr) after_tail->set_prev(other->tail_);
        tail_->refresh_beads();
        tail_ = other->tail_;
    } else {
        return;  // a closed curve cannot be spliced in; it keeps its knots
    }
    for (Knot* k = other->head_; k != nullptr; k = k->next()) {
        k->set_squidge(this);
        // Stops at other's old tail, since its next may already lead into this curve's own knots.
        if (k == other->tail_) break;
    }
    // Ownership has passed over; were other to keep these pointers, its destructor would delete
    // knots that now live here.
    other->head_ = other->tail_ = nullptr;
    other->closed_ = false;
}

void Squidge::join_before(Squidge* other) {
    if (other == nullptr || other == this || other->head_ == nullptr) return;
    if (head_ == nullptr) {
        head_ = other->head_;
        tail_ = other->tail_;
        closed_ = other->closed_;
    } else if (!other->closed_) {
        other->tail_->set_next(head_);
        head_->set_prev(other->tail_);
        if (closed_) {
            tail_->set_next(other->head_);
            other->head_->set_prev(tail_);
            tail_->refresh_beads();
        } else {
            other->head_->set_prev(nullptr);
        }
        // Other's tail starts a segment to the old head that was not there before, so its beads
        // are refreshed while other->tail_ is still set.
        other->tail_->refresh_beads();
        head_ = other->head_;
    } else {
        return;
    }
    for (Knot* k = other->head_; k != nullptr; k = k->next()) {
        k->set_squidge(this);
        if (k == other->tail_) break;
    }
    other->head_ = other->tail_ = nullptr;
    other->closed_ = false;
}

// Takes world coordinates and stores them as local ones under the curve's transform. The knot is
// not yet in the chain, so the caller has to add it or delete it.
Knot* Squidge::make_knot(const Vector2& p, const Vector2& in, const Vector2& out) {
    if (transform_ != nullptr) return new Knot(transform_->unapply(p), transform_->unapply(in), transform_->unapply(out));
    return new Knot(p, in, out);
}

Knot* Squidge::make_knot(const Vector2& p) {
    return new Knot(transform_ != nullptr ? transform_->unapply(p) : p);
}

Knot* Squidge::make_knot() { return new Knot; }

Squidge* Squidge::clone() const {
    auto* s = new Squidge;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        s->append(k->clone());
        if (k->next() == head_) break;
    }
    // Closed only after the last append, so each append works on an open chain; an empty curve is
    // not closed.
    if (closed_ && s->head_ != nullptr) s->set_closed();
    return s;
}

Knot* Squidge::append_point(const Vector2& p) {
    if (closed_) return nullptr;
    Knot* k = make_knot(p);
    // Set before the point is read, because the knot finds the curve's transform through its
    // squidge; without it k->point() would return the local value.
    k->set_squidge(this);
    if (tail_ != nullptr) {
        // Handles at thirds make a straight segment. From (0,0) to (9,3) the third is (3,1), which
        // puts the tail's out handle at (3,1) and the new in handle at (6,2).
        const Vector2 third = (k->point() - tail_->point()) / 3.0;
        k->place_in_handle(k->point() - third);
        tail_->place_out_handle(tail_->point() + third);
    }
    append(k);
    return k;
}

Knot* Squidge::append_with_handles(const Vector2& tail_out, const Vector2& in, const Vector2& point) {
    if (closed_) return nullptr;
    // The out handle starts on the point itself, with zero length, as no segment leaves the knot
    // yet. For the first knot of a curve tail_out is not used.
    Knot* k = make_knot(point, in, point);
    k->set_squidge(this);
    if (tail_ != nullptr) tail_->place_out_handle(tail_out);
    append(k);
    return k;
}

void Squidge::set_closed() {
    closed_ = true;
    link_ends();
    if (tail_ != nullptr) tail_->refresh_beads();
}

void Squidge::close_with_segment() {
    if (closed_ || head_ == nullptr) return;
    closed_ = true;
    // The closing segment takes its handles by reflection, the head's in from its out and the
    // tail's out from its in, so the curve runs smoothly through both. set_closed leaves the
    // handles alone.
    head_->mirror_in();
    tail_->mirror_out();
    link_ends();
}

void Squidge::close_merging_end() {
    if (closed_ || head_ == nullptr || head_ == tail_) return;
    Knot* removed = tail_;
    // The head replaces the last knot as the end of the final segment, so it takes over that
    // knot's in handle, while its own point stays where it is.
    head_->place_in_handle(removed->in_handle());
    tail_ = removed->prev();
    link_ends();
    closed_ = true;
    tail_->refresh_beads();
    delete removed;
}

void Squidge::close_if_near(double eps) {
    if (head_ == nullptr || head_ == tail_ || closed_) return;
    const double d2 = (tail_->point() - head_->point()).length_squared();
    // The distance is squared, so an eps of 0.01 merges ends less than 0.1 apart. With two knots a
    // merge would leave only one, so they get a closing segment however near they are.
    if (d2 >= eps || knot_count() == 2) {
        // Makes a straight closing line: with the tail at (9,0) and the head at (0,0), the head's
        // in handle goes to (3,0) and the tail's out handle to (6,0). Both tangents are marked
        // broken, as the line need not continue either handle's direction.
        const Vector2 third = (tail_->point() - head_->point()) / 3.0;
        head_->place_in_handle(head_->point() + third);
        tail_->place_out_handle(tail_->point() - third);
        head_->break_tangent();
        tail_->break_tangent();
        link_ends();
        closed_ = true;
        tail_->refresh_beads();
        return;
    }
    Knot* old = tail_;
    head_->place_in_handle(old->in_handle());
    head_->set_prev(old->prev());
    tail_ = old->prev();
    tail_->set_next(head_);
    closed_ = true;
    delete old;
    tail_->refresh_beads();
}

void Squidge::open_at(Knot* k) {
    if (!closed_ || k == nullptr) return;
    head_ = k;
    tail_ = k->prev();
    k->set_prev(nullptr);
    tail_->set_next(nullptr);
    // Cleared before the append, which would otherwise link the copy back to the head and close
    // the ring again.
    closed_ = false;
    // The curve keeps its whole path by having k at both ends: a ring A B C opened at B becomes B
    // C A and a copy of B. The copy is taken before k's in handle is pulled onto its point,
    // because the last segment still needs it.
    Knot* copy = make_knot(k->point(), k->in_handle(), k->out_handle());
    append(copy);
    k->set_in_handle(k->point());
    copy->set_out_handle(copy->point());
    delete copy->take_beads();
}

void Squidge::split_segment(Knot* k, double a) {
    if (k == nullptr || k->next() == nullptr) return;
    Knot* n = k->next();
    Vector2 p[4];
    // Copied, not referenced, because the handles are changed below and the bead step must not
    // disturb the geometry.
    k->segment_points(p);
    const double s = 1.0 - a;
    const Vector2 m = bezier_point(p, a);
    // De Casteljau subdivision, which leaves the shape unchanged. On one axis, with controls 0, 3,
    // 6, 9 and a = 1/3, the first part gets 0, 1, 2, 3 and the second 3, 5, 7, 9.
    const Vector2 l1 = s * p[0] + a * p[1];
    const Vector2 l2 = s * l1 + a * (s * p[1] + a * p[2]);
    const Vector2 r1 = (s * s) * p[1] + (2.0 * a * s) * p[2] + (a * a) * p[3];
    const Vector2 r2 = s * p[2] + a * p[3];
    Knot* added = make_knot(m, l2, r1);
    insert(k, added);
    k->set_out_handle(l1);
    n->set_in_handle(r2);

    BeadList* list = k->beads();
    if (list == nullptr || list->is_empty()) return;
    // Everything from the first bead with t >= a goes to the new knot, which relies on the list
    // being in ascending order. A bead exactly at a goes to the start of the second part.
    Bead* first_after = list->head();
    while (first_after != nullptr && !(first_after->t() >= a)) first_after = first_after->next();
    if (first_after == nullptr) {
        list->rescale(nullptr, a, 0.0);
        return;
    }
    BeadList* rest = list->cut_before(first_after);
    // With a = 0.25, a bead at 0.625 belongs at (0.625 - 0.25) / 0.75 = 0.5 of the second part. In
    // the first part t becomes t / a, so 0.125 turns into 0.5.
    rest->rescale(added, 1.0 - a, -a);
    added->set_beads(rest);
    if (!list->is_empty()) list->rescale(nullptr, a, 0.0);
}

double Squidge::merge_segments_fit(Knot* k) {
    if (k == nullptr || k->next() == nullptr || k->prev() == nullptr) return -1.0;
    Knot* prev = k->prev();
    Knot* next = k->next();
    Vector2 d[21];
    double u[21];
    // Samples 0 to 10 run along prev's segment and 11 to 20 along k's from 0.1 on, so the shared
    // point at k is taken once, as d[10].
    for (int i = 0; i <= 10; ++i) d[i] = prev->segment_point_fast(0.1 * i);
    for (int i = 11; i <= 20; ++i) d[i] = k->segment_point_fast(0.1 * (i - 10));
    Vector2 bez[4];
    fit_cubic(bez, d, u, prev->out_handle() - prev->point(), next->in_handle() - next->point(), 20, true, 8, 1e-4);
    // Coincident samples give no parameters to fit with; the handles then stay.
    if (finite(bez[1]) && finite(bez[2])) {
        prev->place_out_handle(bez[1]);
        next->place_in_handle(bez[2]);
    }
    // Sample 10 is k's own position, so its parameter tells where k falls on the joined segment.
    // The test below turns a NaN or out-of-range value into the midpoint.
    const double a = u[10];
    return std::isfinite(a) && a >= 0.0 && a <= 1.0 ? a : 0.5;
}

double Squidge::remove_knot_refit(Knot* k) {
    if (k == nullptr || k->next() == nullptr || k->prev() == nullptr || k->prev() == k) {
        del_knot(k);
        return 0.0;
    }
    // Fitted while k is still linked, because the samples come from both of its segments. The
    // result a divides the new range: prev's beads lie before it and k's after it.
    const double a = merge_segments_fit(k);
    Knot* prev = k->prev();
    BeadList* mine = k->take_beads();
    if (prev->beads() == nullptr && mine != nullptr && !mine->is_empty()) prev->set_beads(new BeadList);
    if (prev->beads() != nullptr) prev->beads()->merge_after_refit(mine, prev, a);
    delete mine;
    // Takes k out of the chain by hand; k is not deleted here.
    prev->set_next(k->next());
    k->next()->set_prev(prev);
    if (head_ == k) head_ = k->next();
    if (tail_ == k) tail_ = prev;
    prev->refresh_beads();
    return a;
}

Bead* Squidge::knot_to_bead(Knot* k, double a) {
    // Needs two different neighbours, so the ends of an open curve and rings of one or two knots
    // are refused with null.
    if (k == nullptr || k->next() == nullptr || k->prev() == nullptr || k->next() == k->prev()) return nullptr;
    Knot* prev = k->prev();
    Knot* next = k->next();
    // Undoes the handle shortening of split_segment. With a = 0.25, an out handle of length 1
    // grows to 1 / 0.25 = 4 and an in handle of length 3 to 3 / 0.75 = 4. A negative a asks for a
    // fit, which supplies the parameter instead.
    if (a > 0.0 && a != 1.0) {
        prev->place_out_handle(prev->point() + (prev->out_handle() - prev->point()) / a);
        next->place_in_handle(next->point() + (next->in_handle() - next->point()) / (1.0 - a));
    } else if (a < 0.0) {
        a = merge_segments_fit(k);
    }
    if (prev->beads() == nullptr) prev->set_beads(new BeadList);
    // Entered at 1.0, the end of prev's old segment where k sits; the remap by a then takes it to
    // a together with the beads before it.
    auto* bead = new Bead(1.0, prev);
    prev->beads()->insert(bead);
    remap(prev->beads(), a, 0.0);
    BeadList* mine = k->take_beads();
    if (mine != nullptr) {
        mine->rescale(prev, 0.0, 0.0);
        // The beads of k's segment fill the range from a to 1: with a = 0.25, one at 0.5 goes to
        // 0.5 * 0.75 + 0.25 = 0.625.
        remap(mine, 1.0 - a, a);
        prev->beads()->append_list(mine);
        delete mine;
    }
    prev->set_next(next);
    next->set_prev(prev);
    if (head_ == k) head_ = next;
    if (tail_ == k) tail_ = prev;
    prev->refresh_beads();
    // Deleted last, after its beads have been taken out, since its destructor would free any list
    // it still held.
    delete k;
    return bead;
}

Knot* Squidge::bead_to_knot(Bead* b) {
    if (b == nullptr || b->knot() == nullptr) return nullptr;
    Knot* k = b->knot();
    // Removed before the split, which would otherwise hand this bead on to one of the two parts.
    if (k->beads() != nullptr) k->beads()->remove(b);
    split_segment(k, b->t());
    // split_segment inserts directly after k, so the new knot is found there.
    Knot* added = k->next();
    // The bead's own transform passes to the knot, and set_transform works out new local values so
    // that the knot keeps its world position.
    if (b->own_transform() != nullptr && added != nullptr) added->set_transform(b->own_transform());
    b->set_links(nullptr, nullptr);
    delete b;
    return added;
}

void Squidge::reverse() {
    // Collected first, because the loop below swaps the very links a walk would follow.
    std::vector<Knot*> knots;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        knots.push_back(k);
        if (k->next() == head_) break;
    }
    if (knots.empty()) return;
    for (Knot* k : knots) {
        const Vector2 wi = k->in_handle();
        const Vector2 wo = k->out_handle();
        Knot* p = k->prev();
        k->set_prev(k->next());
        k->set_next(p);
        k->place_in_handle(wo);
        k->place_out_handle(wi);
    }
    std::swap(head_, tail_);
    // A segment now starts at its other end: each knot takes its new next's list.
    std::vector<Knot*> order(knots.rbegin(), knots.rend());
    // Lists belong to the knot a segment starts from, so they move one place. For A B C reversed
    // to C B A, C takes B's list and B takes A's. C's own list, which in a ring covers the segment
    // to A, is put aside before it is overwritten and goes to A.
    BeadList* set_aside = order.front()->take_beads();
    for (size_t i = 0; i + 1 < order.size(); ++i) order[i]->set_beads(order[i + 1]->take_beads());
    order.back()->set_beads(set_aside);
    for (Knot* k : order) {
        // Direction is reversed as well, so a bead at 0.25 belongs at 1 - 0.25 = 0.75.
        if (k->beads() != nullptr) k->beads()->rescale(k, -1.0, -1.0);
    }
}

void Squidge::translate(const Vector2& d) {
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        k->translate(d);
        if (k->next() == head_) break;
    }
}

void Squidge::move_bead(Bead* b, Knot* k, double t) {
    if (b == nullptr || k == nullptr) return;
    // Written as a negated range so that NaN is refused too. The test comes before the removal, so
    // a refused bead stays in its old list.
    if (!(t >= 0.0 && t <= 1.0)) {
        // The list would refuse it and the bead would belong to nobody.
        report("Bad parameter in BeadList::insert\n");
        return;
    }
    if (b->knot() != nullptr && b->knot()->beads() != nullptr) b->knot()->beads()->remove(b);
    if (k->beads() == nullptr) k->set_beads(new BeadList);
    b->set_parameter(t);
    b->set_knot(k);
    k->beads()->insert(b);
}

void Squidge::move_bead_to(Bead* b, const CurvePosition& pos) { move_bead(b, pos.knot, pos.t); }

Bead* Squidge::next_bead(Bead* b) const {
    if (b == nullptr) {
        for (Knot* k = head_; k != nullptr; k = k->next()) {
            if (k->beads() != nullptr && !k->beads()->is_empty()) return k->beads()->head();
            if (k->next() == head_) break;
        }
        return nullptr;
    }
    if (b->next() != nullptr) return b->next();
    if (b->knot() == nullptr) return nullptr;
    // In a ring the search goes all the way round and looks at b's own knot last, so it can return
    // an earlier bead or b itself. Callers walking a closed curve must notice when they are back
    // at their first bead; on an open curve null ends the walk.
    for (Knot* k = b->knot()->next(); k != nullptr; k = k->next()) {
        if (k->beads() != nullptr && !k->beads()->is_empty()) return k->beads()->head();
        if (k == b->knot()) break;
    }
    return nullptr;
}

// Mirrors next_bead from the tail: null asks for the last bead, and in a ring the search can
// likewise come back to b.
Bead* Squidge::prev_bead(Bead* b) const {
    if (b == nullptr) {
        for (Knot* k = tail_; k != nullptr; k = k->prev()) {
            if (k->beads() != nullptr && !k->beads()->is_empty()) return k->beads()->tail();
            if (k->prev() == tail_) break;
        }
        return nullptr;
    }
    if (b->prev() != nullptr) return b->prev();
    if (b->knot() == nullptr) return nullptr;
    for (Knot* k = b->knot()->prev(); k != nullptr; k = k->prev()) {
        if (k->beads() != nullptr && !k->beads()->is_empty()) return k->beads()->tail();
        if (k == b->knot()) break;
    }
    return nullptr;
}

SquidgeHit Squidge::nearest(const Vector2& p) const {
    SquidgeHit hit;
    hit.squidge = this;
    if (head_ == nullptr || head_->next() == nullptr) {
        // Without a segment there is no nearest point; the large distance lets a real hit win a
        // comparison, and hit.knot is not set.
        hit.distance_squared = 1000000.0;
        return hit;
    }
    bool first = true;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        if (k->next() != nullptr) {
            const NearestOnCurve n = k->nearest_on_segment(p);
            // The first segment is taken whatever its distance; after that the strict comparison
            // keeps the earlier segment on a tie.
            if (first || n.distance_squared < hit.distance_squared) {
                hit.knot = k;
                hit.distance_squared = n.distance_squared;
                hit.point = n.point;
                hit.t = n.t;
                first = false;
            }
        }
        if (k->next() == head_) break;
    }
    return hit;
}

QORRectangle Squidge::bounding_box() const {
    if (head_ == nullptr) return QORRectangle();
    Vector2 lo = head_->point();
    Vector2 hi = lo;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        // With the handles included, the box holds every control point and therefore the curve,
        // though it may be larger than the curve itself.
        for (const Vector2& v : {k->point(), k->in_handle(), k->out_handle()}) {
            lo.x = std::min(lo.x, v.x);
            lo.y = std::min(lo.y, v.y);
            hi.x = std::max(hi.x, v.x);
            hi.y = std::max(hi.y, v.y);
        }
        if (k->next() == head_) break;
    }
    return QORRectangle(lo, hi);
}

void Squidge::renew_stamp() { stamp_ = curve_stamp().value; }

void Squidge::set_transform(ViewTransform* tr) {
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        // Settles each knot's world values while the old transform_ is still in force. This needs
        // a full pass before the change, since a knot without its own transform looks up the
        // curve's at the moment it computes.
        k->point();
        if (k->next() == head_) break;
    }
    transform_ = tr;
    renew_stamp();
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        k->adopt_world();
        if (k->next() == head_) break;
    }
    renew_stamp();
}

bool Squidge::check_transform() {
    const bool changed = transform_ != nullptr && transform_->changed();
    bool any = false;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        // Called for each knot even after one has answered true, because the call also invalidates
        // that knot's cached world values.
        if (k->check_transform(changed)) any = true;
        if (k->next() == head_) break;
    }
    if (any) renew_stamp();
    return any;
}
