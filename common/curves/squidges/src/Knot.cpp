/*
 * Implements the knots of a piecewise cubic Bezier curve, where each knot starts the segment
 * running to its next_ and owns the beads lying on that segment. Coordinates are stored in local
 * form, and the world copies are worked out on demand through the knot's own transform or else its
 * curve's. An edit changes the stored values and then refreshes the beads of the segments it
 * bends: out handles affect this knot's list, in handles the previous knot's. The stream
 * constructor and storer must agree on field order, and neighbours are not stored, since the curve
 * links its knots again as it reads them.
 */
#include "Knot.h"

#include <algorithm>
#include <cmath>

#include "Bead.h"
#include "QORClass.h"
#include "PendingReads.h"
#include "Squidge.h"
#include "StreamRefs.h"
#include "ViewTransform.h"

QOR_DEFINE_CLASS(BaseBeadKnot, "QORObject", -1)
QOR_DEFINE_CLASS(Knot, "BaseBeadKnot", 55)

namespace {

void report_invalid(const char* text) { program_error_stream("common/curves/squidges/src/Knot", __LINE__) << text; }

// Vector2 reads itself in its constructor, so the old object is destroyed and a new one built in
// the same storage. The global placement form bypasses any operator new the class may have.
void read_vector_in_place(QORIStream& in, Vector2& v) {
    v.~Vector2();
    ::new (static_cast<void*>(&v)) Vector2(in);
}

}  // namespace

const QORColour& shared_element_colour() {
    // Allocated once and never deleted, so the reference stays good even while other statics are
    // destroyed at exit.
    static const QORColour* colour = new QORColour(0.0, 0.0, 0.0, 0.0, false);
    return *colour;
}

// Passes on the QORObject base alone; members declared in this class start from their defaults.
BaseBeadKnot::BaseBeadKnot(const BaseBeadKnot& other) : QORObject(other) {}

BaseBeadKnot::BaseBeadKnot(QORIStream& in) : QORObject(in) {
    // Streams before version 20 hold one more integer here, which has to be consumed or the
    // following reads would be out of step.
    if (in.version() < 20) {
        int ignored = 0;
        in >> ignored;
    }
}

BaseBeadKnot* BaseBeadKnot::next_knot() const {
    BaseBeadKnot* e = next_along();
    while (e != nullptr && !e->is_inactive_knot() && !e->is_knot()) e = e->next_along();
    return e;
}

BaseBeadKnot* BaseBeadKnot::prev_knot() const {
    BaseBeadKnot* e = prev_along();
    while (e != nullptr && !e->is_inactive_knot() && !e->is_knot()) e = e->prev_along();
    return e;
}

bool BaseBeadKnot::select(bool toggle) {
    if (toggle) {
        selected_ = !selected_;
        // Toggling always drops the plain mark, while a plain select sets both flags whatever they
        // were. Starting unselected, two toggles return true and then false.
        plain_selected_ = false;
        return selected_;
    }
    selected_ = plain_selected_ = true;
    return true;
}

Knot::Knot(QORIStream& in) : BaseBeadKnot(in) {
    // Registered before the first read, so a knot whose reading stops at an early return is still
    // known to the set.
    PendingReads::made(this);
    const bool in_set = PendingReads::current() != nullptr;
    read_pending_ = in_set;
    const int v = in.version();
    read_vector_in_place(in, point_);
    read_vector_in_place(in, in_);
    read_vector_in_place(in, out_);
    int legacy = 0;
    if (v <= 19) in >> legacy;
    if (in.error() != 0) return;
    beads_ = read_owned<BeadList>(in);
    if (beads_ != nullptr) {
        // The beads of a stored knot point back at it.
        for (Bead* b = beads_->head(); b != nullptr; b = b->next()) {
            // Inside a set a bead may still be being read (its knot not yet set).
            if (b->knot() != this && !(in_set && b->knot() == nullptr)) {
                in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                return;
            }
        }
    }
    // Older streams carry a BeadData object at this place; it is read only to get past it and is
    // deleted at once.
    if (v < 47) delete read_owned<BeadData>(in);
    if (in.error() != 0) return;
    int flag = 0;
    if (v > 19) {
        in >> flag;
        tangent_broken_ = flag != 0;
        squidge_ = in_set ? read_reference<Squidge>(in) : read_borrowed<Squidge>(in);
        flag = 0;
        in >> flag;
        corner_ = flag != 0;
    } else {
        // In old streams the legacy number decides how much follows. With 1002, the broken flag
        // and the squidge are read but there is no corner flag, so that one is derived from the
        // handles.
        if (legacy > 1000) {
            in >> flag;
            tangent_broken_ = flag != 0;
        }
        if (legacy > 1001) squidge_ = in_set ? read_reference<Squidge>(in) : read_borrowed<Squidge>(in);
        if (legacy > 1002) {
            flag = 0;
            in >> flag;
            corner_ = flag != 0;
        } else {
            corner_ = !handles_aligned(0.05);
        }
    }
}

Knot::~Knot() {
    // Leaves the pending sets first so that none keeps a pointer to a dead knot. Neighbours are
    // not relinked here, so a knot must be out of its chain, or the whole chain be going, before
    // it is deleted.
    PendingReads::gone(this);
    delete beads_;
}

// Writes local coordinates in the order the constructor reads for versions above 19; a change to
// one needs the same change in the other.
void Knot::storer(QOROStream& out) const {
    BaseBeadKnot::storer(out);
    out.store(point_);
    out.store(in_);
    out.store(out_);
    out << static_cast<const QORObject*>(beads_);
    out << (tangent_broken_ ? 1 : 0);
    out << static_cast<const QORObject*>(squidge_);
    out << (corner_ ? 1 : 0);
}

BaseBeadKnot* Knot::next_along() const {
    // The order along the curve is a knot, its beads, then the next knot. Going backwards, the
    // beads met first therefore belong to the previous knot, from its tail.
    if (beads_ != nullptr && beads_->head() != nullptr) return beads_->head();
    return next_;
}

BaseBeadKnot* Knot::prev_along() const {
    if (prev_ != nullptr && prev_->beads_ != nullptr && prev_->beads_->tail() != nullptr) return prev_->beads_->tail();
    return prev_;
}

ViewTransform* Knot::effective_transform() const {
    if (transform_ != nullptr) return transform_;
    return squidge_ != nullptr ? squidge_->transform() : nullptr;
}

void Knot::set_transform(ViewTransform* tr) {
    // Settles the world values under the old transform, from which adopt_world then derives new
    // local ones. Without this call a stale cache would be adopted and the knot would jump.
    point();
    transform_ = tr;
    adopt_world();
}

const QORColour& Knot::colour() const { return shared_element_colour(); }

void Knot::add_bead(Bead* b) {
    if (b == nullptr) return;
    // The list is made when first needed, so beads_ may be null and has to be tested wherever it
    // is used.
    if (beads_ == nullptr) beads_ = new BeadList;
    b->set_knot(this);
    beads_->insert(b);
}

Bead* Knot::add_bead_at(double t) {
    if (beads_ == nullptr) beads_ = new BeadList;
    auto* b = new Bead(t, this);
    beads_->insert(b);
    // A bead that got in is either the head or has a predecessor; failing both shows that insert
    // did not take it.
    if (b->prev() == nullptr && beads_->head() != b) {
        // Refused by the list: nobody would own it.
        delete b;
        return nullptr;
    }
    return b;
}

Knot* Knot::clone() const {
    auto* k = new Knot(point_, in_, out_);
    if (beads_ != nullptr) k->beads_ = beads_->clone(k);
    k->tangent_broken_ = tangent_broken_;
    k->corner_ = corner_;
    return k;
}

void Knot::update_world() const {
    if (ViewTransform* tr = effective_transform()) {
        world_point_ = tr->apply(point_);
        world_in_ = tr->apply(in_);
        world_out_ = tr->apply(out_);
    } else {
        world_point_ = point_;
        world_in_ = in_;
        world_out_ = out_;
    }
    // Set before the refresh, because a getter called during it would otherwise enter update_world
    // again.
    world_valid_ = true;
    const_cast<Knot*>(this)->refresh_all_beads();
}

Vector2 Knot::point() const {
    if (!world_valid_) update_world();
    return world_point_;
}

Vector2 Knot::in_handle() const {
    if (!world_valid_) update_world();
    return world_in_;
}

Vector2 Knot::out_handle() const {
    if (!world_valid_) update_world();
    return world_out_;
}

Vector2 Knot::to_local(const Vector2& p) const {
    ViewTransform* tr = effective_transform();
    return tr != nullptr ? tr->unapply(p) : p;
}

void Knot::move_to(const Vector2& p) {
    const Vector2 local = to_local(p);
    // The handles are shifted by the local difference, which keeps their offsets from the point.
    // Moving local (1,1) to (4,3) gives d = (3,2), so a handle at (0,1) ends at (3,3).
    const Vector2 d = local - point_;
    point_ = local;
    in_ += d;
    out_ += d;
    refresh_all_beads();
    invalidate();
}

void Knot::set_in_handle(const Vector2& p) {
    in_ = to_local(p);
    refresh_prev_beads();
    invalidate();
}

void Knot::set_out_handle(const Vector2& p) {
    out_ = to_local(p);
    refresh_beads();
    invalidate();
}

void Knot::translate(const Vector2& d) {
    const Vector2 p = point() + d;
    const Vector2 i = in_handle() + d;
    const Vector2 o = out_handle() + d;
    point_ = to_local(p);
    in_ = to_local(i);
    out_ = to_local(o);
    refresh_all_beads();
    invalidate();
}

// The place functions store the given world value beside the local one and do not invalidate, so a
// valid cache returns exactly p with no rounding through the transform. If the cache was stale it
// stays so, and the next getter recomputes it.
void Knot::place_point(const Vector2& p) {
    point_ = to_local(p);
    world_point_ = p;
    refresh_all_beads();
}

void Knot::place_in_handle(const Vector2& p) {
    in_ = to_local(p);
    world_in_ = p;
    refresh_prev_beads();
}

void Knot::place_out_handle(const Vector2& p) {
    out_ = to_local(p);
    world_out_ = p;
    refresh_beads();
}

void Knot::set_local_point(const Vector2& p) {
    point_ = p;
    refresh_all_beads();
    invalidate();
}

void Knot::set_local_in(const Vector2& p) {
    in_ = p;
    refresh_prev_beads();
    invalidate();
}

void Knot::set_local_out(const Vector2& p) {
    out_ = p;
    refresh_beads();
    invalidate();
}

void Knot::mirror_out() {
    // Reflects the in handle through the point: with the point at (5,0) and in at (3,1), out
    // becomes (7,-1).
    out_ = 2.0 * point_ - in_;
    refresh_beads();
    invalidate();
}

void Knot::mirror_in() {
    in_ = 2.0 * point_ - out_;
    refresh_prev_beads();
    invalidate();
}

void Knot::align_out() {
    const double lin = (in_ - point_).length();
    const double lout = (out_ - point_).length();
    // Out keeps its own length and turns opposite to in. With the point at the origin, in (-2,0)
    // and out (0,6), the ratio is 3 and out becomes (6,0). A zero-length in handle has no
    // direction and would divide by zero, so out then stays.
    if (lin != 0.0) {
        out_ = point_ - (in_ - point_) * (lout / lin);
        refresh_beads();
    }
    invalidate();
}

void Knot::align_in() {
    const double lin = (in_ - point_).length();
    const double lout = (out_ - point_).length();
    if (lout != 0.0) {
        in_ = point_ - (out_ - point_) * (lin / lout);
        refresh_prev_beads();
    }
    invalidate();
}

bool Knot::break_tangent() {
    tangent_broken_ = corner_ = true;
    return true;
}

bool Knot::mend_tangent() {
    tangent_broken_ = corner_ = false;
    return false;
}

bool Knot::handles_aligned(double eps) const {
    return std::fabs((in_ - point_).angle() - (-(out_ - point_)).angle()) < eps;
}

// Hands out pointers into the world caches of this knot and the next, so later edits show through
// them. Use segment_points where the old values must survive an edit, as split_segment does.
void Knot::segment_refs(const Vector2* v[4]) const {
    // In the order the world getters settle them: this knot first, then next.
    if (!world_valid_) update_world();
    v[0] = &world_point_;
    v[1] = &world_out_;
    if (next_ != nullptr) {
        if (!next_->world_valid_) next_->update_world();
        v[2] = &next_->world_in_;
        v[3] = &next_->world_point_;
    } else {
        v[2] = v[3] = &world_point_;
    }
}

void Knot::segment_points(Vector2 v[4]) const {
    const Vector2* r[4];
    segment_refs(r);
    // Coordinates alone: an assignment runs the object base's, and a getter's copy its destructor.
    for (int i = 0; i < 4; ++i) v[i].copy_elements(*r[i]);
}

Vector2 Knot::segment_point_fast(double t) const {
    if (next_ == nullptr) return point_;
    Vector2 v[4];
    segment_points(v);
    return bezier_point_fast(v[0], v[1], v[2], v[3], t);
}

NearestOnCurve Knot::nearest_on_segment(const Vector2& p) const {
    Vector2 v[4];
    segment_points(v);
    return bezier_nearest_point(p, v);
}

Vector2 Knot::tangent(double t) const {
    if (t < 0.0 || t > 1.0 || next_ == nullptr) report_invalid("Invalid parameter in Knot::tangent(double)\n");
    Vector2 v[4];
    segment_points(v);
    return bezier_derivative_third(v[0], v[1], v[2], v[3], t);
}

Vector2 Knot::tangent_direction(double t) const {
    if (t < 0.0 || t > 1.0 || next_ == nullptr) report_invalid("Invalid parameter in Knot::tangent(double)\n");
    const Vector2* r[4];
    segment_refs(r);
    const Vector2 &p0 = *r[0], &p1 = *r[1], &p2 = *r[2], &p3 = *r[3];
    // Made in place: an assigned temporary costs an out-of-line destructor, for every cap of every frame.
    Vector2 d = t == 0.0 ? p1 - p0 : t == 1.0 ? p3 - p2 : bezier_derivative_third(p0, p1, p2, p3, t);
    // A handle lying on its own point gives no direction, so the farther control point is tried,
    // then the chord. With p0 = p1 = (0,0) and p2 = (3,4), t = 0 yields (0.6,0.8). If all four
    // coincide, a default vector is returned.
    if (d.normalise()) return d;
    if (t == 0.0) {
        d = p2 - p0;
        if (d.normalise()) return d;
    } else if (t == 1.0) {
        d = p3 - p1;
        if (d.normalise()) return d;
    }
    d = p3 - p0;
    if (!d.normalise()) return Vector2();
    return d;
}

Vector2 Knot::normal(double t) const {
    const Vector2 d = tangent_direction(t);
    if (t < 0.0 || t > 1.0) report_invalid("Invalid parameter in Knot::normal(double)\n");
    return Vector2(d.y, -d.x);
}

bool Knot::segment_may_touch(const QORRectangle& rect) const {
    const Vector2 p = point();
    const Vector2 o = out_handle();
    if (rect.contains(p) || rect.contains(o)) return true;
    const Vector2 np = next_ != nullptr ? next_->point() : p;
    const Vector2 ni = next_ != nullptr ? next_->in_handle() : p;
    // A Bezier segment stays inside the hull of its control points, so a box that misses rect
    // rules out contact. True only means that contact is possible.
    return QORRectangle(p, o, np, ni).overlaps(rect);
}

void Knot::refresh_beads() {
    if (beads_ != nullptr) beads_->refresh_all();
}

void Knot::refresh_prev_beads() {
    if (prev_ != nullptr) prev_->refresh_beads();
}

void Knot::refresh_all_beads() {
    refresh_beads();
    refresh_prev_beads();
}

void Knot::set_beads(BeadList* list) {
    // Does not delete the list held before; callers first remove it with take_beads, which hands
    // ownership over, or know there is none.
    beads_ = list;
    refresh_beads();
}

BeadList* Knot::take_beads() {
    BeadList* list = beads_;
    beads_ = nullptr;
    return list;
}

// Here the world cache is the source and the local values follow from it. If the old transform put
// local 5 at world 15 and the new one adds 3, local becomes 12.
void Knot::adopt_world() {
    ViewTransform* tr = effective_transform();
    if (tr != nullptr) {
        point_ = tr->unapply(world_point_);
        in_ = tr->unapply(world_in_);
        out_ = tr->unapply(world_out_);
        world_valid_ = true;
    } else if (world_valid_) {
        // Without a transform the stored values are the world ones.
        point_ = world_point_;
        in_ = world_in_;
        out_ = world_out_;
    }
}

bool Knot::check_transform(bool flag) {
    // A knot with its own transform ignores flag, which carries the answer for the curve's shared
    // transform.
    const bool answer = transform_ != nullptr ? transform_->changed() : flag;
    if (answer) invalidate();
    return answer;
}
