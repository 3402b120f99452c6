/*
 * Describes an area by a chain of edges, each a stretch of a borrowed curve between two ends, and
 * turns that chain into cubic segments. A FillRegion owns its edges: add_edge() joins them where
 * they share a knot, reversing or merging them as needed, and close() links the last to the first
 * to make a ring. An edge's region_ pointer marks who owns it and is checked on adding and
 * removing. RegionOutline then walks the edges in order, and next_segment() hands out one piece at
 * a time, cut where an edge starts or stops at a bead.
 */
#include "FillRegion.h"

#include <utility>

#include "AttachFill.h"
#include "BezierGeometry.h"
#include "PendingReads.h"
#include "QORClass.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(RegionEdge, "QORObject", -1)
QOR_DEFINE_CLASS(FillRegion, "QORObject", -1)

namespace {
const char* const kSource = "kaldra_plugins/vector/render/renderer/src/FillRegion";

// The message is printed only while the stream is still good, so an earlier failure is not
// reported again under another reason.
void refuse(QORIStream& in, const char* why) {
    if (in.error() == 0) program_error_stream(kSource, __LINE__) << why;
    in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

// Knots join edges: a missing knot meets nothing.
bool same_knot(const SetKnot* a, const SetKnot* b) { return a != nullptr && a == b; }

// The table finds beads and knots alike by id; the cast turns an element of the other kind into
// null.
template <class T>
T* find_element(const SquidgeTable* table, const T* element, long set_id) {
    if (element == nullptr || table == nullptr) return nullptr;
    return dynamic_cast<T*>(table->find_bead_knot(element->get_id(), set_id));
}
}  // namespace

// ---- edges ----

RegionEdge::RegionEdge(SetSquidge* curve, const RegionEnd& start, const RegionEnd& end, int direction)
    : start_(start), end_(end), curve_(curve), direction_(direction < 0 ? -1 : 1) {}

// The region and the neighbours are not carried over, since add_edge() refuses an edge that
// already has a region.
RegionEdge::RegionEdge(const RegionEdge& o)
    : QORObject(o), start_(o.start_), end_(o.end_), curve_(o.curve_), direction_(o.direction_) {}

RegionEdge::RegionEdge(QORIStream& in) : QORObject(in) {
    // The neighbours may be read here or before; the region, beads, knots and
    // curve only before, by their owners.
    prev_ = read_reference<RegionEdge>(in);
    next_ = read_reference<RegionEdge>(in);
    region_ = read_borrowed<FillRegion>(in);
    start_.bead = read_borrowed<SetBead>(in);
    start_.knot = read_borrowed<SetKnot>(in);
    end_.bead = read_borrowed<SetBead>(in);
    end_.knot = read_borrowed<SetKnot>(in);
    curve_ = read_borrowed<SetSquidge>(in);
    in >> direction_;
    if (in.error() != 0) return;
    // next_segment() looks at the sign and reverse() negates it, so a 0 would never turn round.
    if (direction_ != 1 && direction_ != -1) {
        refuse(in, "RegionEdge: direction is neither 1 nor -1\n");
        return;
    }
    // Only a region still being read can take this edge into its ring.
    if (region_ == nullptr ? prev_ != nullptr || next_ != nullptr : region_->settled())
        refuse(in, "RegionEdge: edge outside the ring of its region\n");
}

// Same order as the stream constructor reads: neighbours and region, both ends, curve, direction.
void RegionEdge::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(prev_) << static_cast<const QORObject*>(next_)
        << static_cast<const QORObject*>(region_);
    out << static_cast<const QORObject*>(start_.bead) << static_cast<const QORObject*>(start_.knot);
    out << static_cast<const QORObject*>(end_.bead) << static_cast<const QORObject*>(end_.knot);
    out << static_cast<const QORObject*>(curve_);
    out << direction_;
}

// The knot at an end may belong to the neighbouring curve, where two curves meet; the bead then
// marks the place on this one.
bool RegionEdge::on_curve(const SetKnot* k) const {
    return k != nullptr && curve_ != nullptr && k->squidge() == curve_;
}

// Falls back from a knot on this curve to the bead, then to the head of the curve.
BaseBeadKnot* RegionEdge::start_point() const {
    if (on_curve(start_.knot)) return start_.knot;
    if (start_.bead != nullptr) return start_.bead;
    return curve_ != nullptr ? curve_->head() : nullptr;
}

// Without a usable knot or bead the edge runs to the end of its curve, which for a closed curve is
// the head it began at.
BaseBeadKnot* RegionEdge::end_point() const {
    if (on_curve(end_.knot)) return end_.knot;
    if (end_.bead != nullptr) return end_.bead;
    if (curve_ == nullptr) return nullptr;
    return curve_->closed() ? curve_->head() : curve_->tail();
}

bool RegionEdge::is_whole_curve() const {
    return start_.knot == nullptr && end_.knot == nullptr && curve_ != nullptr && curve_->closed();
}

// Ends and direction change together, so the edge covers the same stretch the other way: A to B
// with direction 1 becomes B to A with -1.
void RegionEdge::reverse() {
    direction_ = -direction_;
    std::swap(start_, end_);
}

// When both ends are beads at knots of other curves and this curve is open, the order of the beads
// settles the direction, whatever is stored. On a closed curve either way round reaches the end,
// so the stored direction has to decide.
int RegionEdge::effective_direction() const {
    if (start_.knot != nullptr && end_.knot != nullptr && !on_curve(start_.knot) && !on_curve(end_.knot) &&
        start_.bead != nullptr && end_.bead != nullptr && curve_ != nullptr && !curve_->closed()) {
        const int order = curve_->compare_elements(start_.bead, end_.bead);
        if (order != 0) return order;
    }
    return direction_;
}

// Looks everything up by id in the new table; what is not found, or all of it when the table is
// null, becomes null. Links to region and neighbours are kept.
void RegionEdge::remap(const SquidgeSet* set, const SquidgeTable* table) {
    const long s = set != nullptr ? set->get_id() : 0;
    curve_ = curve_ != nullptr && table != nullptr ? table->find_squidge(curve_->get_id(), s) : nullptr;
    start_.bead = find_element(table, start_.bead, s);
    start_.knot = find_element(table, start_.knot, s);
    end_.bead = find_element(table, end_.bead, s);
    end_.knot = find_element(table, end_.knot, s);
}

// The edge stays in its ring but has no start point any more, so RegionOutline passes over it.
void RegionEdge::clear_references() {
    curve_ = nullptr;
    start_ = RegionEnd();
    end_ = RegionEnd();
}

// ---- regions ----

FillRegion::FillRegion(const FillRegion& o)
    : QORObject(o), composition_(o.composition_), invert_(o.invert_) {
    // Edges are copied and joined anew through add_edge(); the copy belongs to no fill. A refused
    // edge is still ours to delete, but an accepted one may already have been merged away, so c
    // must not be used after that.
    o.for_each_edge([&](RegionEdge* e) {
        auto* c = new RegionEdge(*e);
        if (!add_edge(c)) delete c;
    });
    if (o.is_closed()) close();
}

FillRegion::FillRegion(QORIStream& in) : QORObject(in), settled_(false) {
    int invert = 0;
    in >> composition_ >> invert;
    invert_ = invert != 0;
    first_ = read_reference<RegionEdge>(in);
    last_ = read_reference<RegionEdge>(in);
    next_ = read_reference<FillRegion>(in);
    prev_ = read_reference<FillRegion>(in);
    fill_ = read_borrowed<AttachFill>(in);
    if (in.error() != 0) return;
    // A region without a fill may have no neighbours, and a fill takes regions only while it is
    // being read itself.
    if (fill_ == nullptr ? next_ != nullptr || prev_ != nullptr : fill_->settled())
        refuse(in, "FillRegion: region outside the list of its fill\n");
    else if (!ring_is_sound())
        refuse(in, "FillRegion: edges do not form a ring\n");
    else
        settled_ = true;
}

// Accepts an empty region, an open chain whose outer links are null, or a ring whose outer links
// meet. For a ring a, b, c that means a's previous is c and c's next is a.
bool FillRegion::ring_is_sound() const {
    if (first_ == nullptr || last_ == nullptr) return first_ == last_;
    const bool closed = first_->prev_ != nullptr;
    if (first_->prev_ != (closed ? last_ : nullptr)) return false;
    // Each next names an edge whose previous is the one before it, so the
    // walk cannot circle without coming back to the first edge.
    for (const RegionEdge* e = first_;; e = e->next_) {
        if (e->region_ != this) return false;
        if (e == last_) return e->next_ == (closed ? first_ : nullptr);
        if (e->next_ == nullptr || e->next_ == first_ || e->next_->prev_ != e) return false;
    }
}

// The edges are deleted inside the callback, so for_each_edge() must fetch the next edge before it
// calls.
FillRegion::~FillRegion() {
    if (!settled_) return;  // what a failed read made is freed by the stream
    for_each_edge([](RegionEdge* e) { delete e; });
    first_ = last_ = nullptr;
}

void FillRegion::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << composition_ << (invert_ ? 1 : 0);
    out << static_cast<const QORObject*>(first_) << static_cast<const QORObject*>(last_);
    out << static_cast<const QORObject*>(next_) << static_cast<const QORObject*>(prev_);
    out << static_cast<const QORObject*>(fill_);
}

void FillRegion::own(RegionEdge* e) {
    e->region_ = this;
    bounds_valid_ = false;
}

// True means the region has taken the edge, perhaps merging and deleting it; false leaves it
// unchanged with the caller. Knots decide the place: with A to B present, C to B is reversed to B
// to C and appended, and a later C to A closes the ring.
bool FillRegion::add_edge(RegionEdge* e) {
    if (e == nullptr || e->region_ != nullptr || is_closed()) return false;
    if (first_ == nullptr) {
        first_ = last_ = e;
        own(e);
        // A whole closed curve is a ring by itself, linked to itself at once, so that is_closed()
        // turns away further edges.
        if (e->is_whole_curve()) e->next_ = e->prev_ = e;
        return true;
    }
    if (e->is_whole_curve()) return false;
    bool reversed = false;
    // Two ends or two starts meeting means the new edge runs against the chain.
    if (same_knot(last_->end_.knot, e->end_.knot) || same_knot(e->start_.knot, first_->start_.knot)) {
        e->reverse();
        reversed = true;
    }
    if (same_knot(e->start_.knot, last_->end_.knot)) {
        append(e);
    } else if (same_knot(first_->start_.knot, e->end_.knot)) {
        prepend(e);
    } else {
        // Undo the reversal, as the caller keeps a refused edge.
        if (reversed) e->reverse();
        return false;
    }
    // Asks the chain rather than e, which a merge may have deleted.
    if (same_knot(first_->start_.knot, last_->end_.knot)) close();
    return true;
}

// A stretch that continues on the same curve lengthens the last edge instead: knots 1 to 3
// followed by 3 to 5 become 1 to 5, and e is deleted.
void FillRegion::append(RegionEdge* e) {
    if (last_->curve_ == e->curve_) {
        last_->end_ = e->end_;
        delete e;
        bounds_valid_ = false;
        return;
    }
    e->prev_ = last_;
    last_->next_ = e;
    last_ = e;
    own(e);
}

// The mirror of append(): on the same curve the first edge gets an earlier start and e is deleted.
void FillRegion::prepend(RegionEdge* e) {
    if (first_->curve_ == e->curve_) {
        first_->start_ = e->start_;
        delete e;
        bounds_valid_ = false;
        return;
    }
    e->next_ = first_;
    first_->prev_ = e;
    first_ = e;
    own(e);
}

// Needs the chain's two ends to share a knot; a ring already closed that way is left as it is.
bool FillRegion::close() {
    if (first_ == nullptr || last_ == nullptr || !same_knot(last_->end_.knot, first_->start_.knot)) return false;
    if (is_closed()) return true;
    if (first_->curve_ == last_->curve_) {
        if (first_ == last_) {
            // One edge that comes back to its own start loses its ends, which makes
            // is_whole_curve() true for a closed curve.
            first_->start_ = RegionEnd();
            first_->end_ = RegionEnd();
        } else {
            // The ring would otherwise start and stop in the middle of one curve. Edges P a-b, Q
            // b-c, P c-a become Q b-c, P c-b: the last edge takes the first one's end and the
            // first is deleted.
            last_->end_ = first_->end_;
            RegionEdge* gone = first_;
            first_ = gone->next_;
            first_->prev_ = nullptr;
            delete gone;
        }
    }
    last_->next_ = first_;
    first_->prev_ = last_;
    bounds_valid_ = false;
    return true;
}

// Hands ownership back to the caller, with links and region cleared so that add_edge() can take
// the edge again. Taking one edge from a ring of two leaves the other linked to itself.
RegionEdge* FillRegion::remove_edge(RegionEdge* e) {
    if (e == nullptr || e->region_ != this) return nullptr;
    if (e->next_ == e || (first_ == e && last_ == e)) {
        first_ = last_ = nullptr;
    } else {
        if (first_ == e) first_ = e->next_;
        if (last_ == e) last_ = e->prev_;
        if (e->prev_ != nullptr) e->prev_->next_ = e->next_;
        if (e->next_ != nullptr) e->next_->prev_ = e->prev_;
    }
    e->next_ = e->prev_ = nullptr;
    e->region_ = nullptr;
    bounds_valid_ = false;
    return e;
}

// Unites the boxes of the whole curves, not of the stretches used, so the result may be larger
// than the outline.
BoundRect FillRegion::bounds() {
    BoundRect b;
    for_each_edge([&](RegionEdge* e) {
        if (e->curve_ != nullptr) b.unite_rect(e->curve_->bounding_box());
    });
    bounds_ = b;
    bounds_valid_ = true;
    return bounds_;
}

bool FillRegion::uses_non_zero_rule() const { return fill_ != nullptr && fill_->winding(); }

// ---- outline ----

namespace {
// Elements of the curve (knots and beads), bounding a walk that never meets its end.
int element_count(const SetSquidge& c) {
    // Stops the count at 16777216 elements even if the links never lead back to the head.
    constexpr int kCap = 1 << 24;
    Knot* head = c.head();
    int n = 0;
    for (BaseBeadKnot* e = head; e != nullptr && n < kCap; e = e->next_along()) {
        ++n;
        if (e->next_along() == head) break;
    }
    return n;
}

Knot* knot_at_or_before(BaseBeadKnot* e) {
    if (auto* k = dynamic_cast<Knot*>(e)) return k;
    auto* b = dynamic_cast<Bead*>(e);
    return b != nullptr ? b->knot() : nullptr;
}

// A bead lies at its own t; a knot counts as 0 at the start of a segment and as 1 at its end.
double parameter_of(BaseBeadKnot* e, bool at_knot) {
    auto* b = dynamic_cast<Bead*>(e);
    return b != nullptr ? b->t() : at_knot ? 0.0 : 1.0;
}
}  // namespace

// Moves to the next edge that has a curve and a start point, passing over the others. Once the
// last edge is behind it, done_ keeps later calls returning false.
bool RegionOutline::start_next_edge() {
    for (;;) {
        if (done_) return false;
        RegionEdge* first = region_.first_edge();
        if (!started_) {
            started_ = true;
            edge_ = first;
        } else if (edge_ == region_.last_edge() || edge_->next() == first) {
            edge_ = nullptr;
        } else {
            edge_ = edge_->next();
        }
        if (edge_ == nullptr) {
            done_ = true;
            return false;
        }
        current_ = edge_->start_point();
        end_ = edge_->end_point();
        direction_ = edge_->effective_direction();
        if (current_ == nullptr || edge_->curve() == nullptr) continue;
        // A closed curve of 4 elements takes 4 steps to come round; the budget of 5 leaves one
        // spare and still ends a walk that misses its end.
        steps_left_ = element_count(*edge_->curve()) + 1;
        in_edge_ = true;
        return true;
    }
}

// Gives the next cubic in the direction of travel. An edge that runs out of elements, steps or
// knots is left early and the loop goes on with the following one.
bool RegionOutline::next_segment(Vector2 out[4]) {
    for (;;) {
        if (!in_edge_ && !start_next_edge()) return false;
        BaseBeadKnot* next = --steps_left_ < 0 ? nullptr
                             : direction_ > 0  ? current_->next_along()
                                               : current_->prev_along();
        if (next == nullptr) {
            in_edge_ = false;
            continue;
        }
        const bool forwards = direction_ > 0;
        // A segment is read from its earlier knot on the curve, so a backward step looks from the
        // element it reaches.
        Knot* k = knot_at_or_before(forwards ? current_ : next);
        if (k == nullptr || k->next() == nullptr) {
            in_edge_ = false;
            continue;
        }
        Vector2 v[4];
        k->segment_points(v);
        double t0 = current_->is_knot() ? 0.0 : parameter_of(current_, true);
        double t1 = next->is_knot() ? 1.0 : parameter_of(next, false);
        if (!forwards) {
            std::swap(v[0], v[3]);
            std::swap(v[1], v[2]);
            // The points are already reversed, so a bead's parameter has to be mirrored: leaving a
            // bead at t 0.75 backwards means covering 0.25 to 1. Knots are full ends in either
            // direction and keep 0 and 1.
            if (!current_->is_knot()) t0 = 1.0 - t0;
            if (!next->is_knot()) t1 = 1.0 - t1;
        }
        if (t0 != 0.0 || t1 != 1.0) bezier_sub_curve(v[0], v[1], v[2], v[3], t0, t1);
        for (int i = 0; i < 4; ++i) out[i] = v[i];
        current_ = next;
        // Tested after the step, so an edge that starts and ends at the same element goes all the
        // way round instead of stopping at once.
        if (next == end_) in_edge_ = false;
        return true;
    }
}
