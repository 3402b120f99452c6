// Knots of a squidge and their common base with beads. A knot is a point with
// absolute incoming and outgoing Bezier handles, linked to its neighbours and
// owning the beads of the segment that starts at it. Its stored coordinates are
// local to its transform; everything else reads and sets world coordinates,
// cached in the knot.
#pragma once
#include "BezierGeometry.h"
#include "QORColour.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class Bead;
class BeadList;
class Squidge;
class ViewTransform;
class SetRecord;

// Selection state, transform and the walk over a curve's knots and beads in order.
class BaseBeadKnot : public QORObject {
    QOR_DECLARE_CLASS(BaseBeadKnot)
public:
    BaseBeadKnot() = default;
    BaseBeadKnot(const BaseBeadKnot& other);
    BaseBeadKnot& operator=(const BaseBeadKnot&) = delete;
    explicit BaseBeadKnot(QORIStream& in);

    virtual int kind() const { return 2; }
    virtual int set_code() const { return 0; }
    virtual int extra_code() const { return 0; }
    virtual BaseBeadKnot* next_along() const { return nullptr; }
    virtual BaseBeadKnot* prev_along() const { return nullptr; }
    virtual BaseBeadKnot* next_knot() const;
    virtual BaseBeadKnot* prev_knot() const;
    virtual bool select(bool toggle);
    virtual void deselect() { selected_ = false; }
    virtual bool is_selected() const { return selected_; }
    virtual bool inq_editable() const { return true; }
    virtual bool is_inactive_knot() const { return false; }
    virtual bool inq_visible() const { return true; }
    virtual bool has_parameter() const { return false; }
    virtual bool is_knot() const { return false; }

    bool plain_selected() const { return plain_selected_; }
    ViewTransform* own_transform() const { return transform_; }

protected:
    bool selected_ = false;
    bool plain_selected_ = false;
    ViewTransform* transform_ = nullptr;  // not owned
};

class Knot : public BaseBeadKnot {
    QOR_DECLARE_CLASS(Knot)
public:
    Knot() = default;
    explicit Knot(const Vector2& p) : point_(p), in_(p), out_(p) {}
    Knot(const Vector2& p, const Vector2& in, const Vector2& out) : point_(p), in_(in), out_(out) {}
    Knot(const Knot&) = delete;
    Knot& operator=(const Knot&) = delete;
    // Checks that the beads read belong to this knot; older forms as their version says.
    explicit Knot(QORIStream& in);
    ~Knot() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    int kind() const override { return 0; }
    BaseBeadKnot* next_along() const override;
    BaseBeadKnot* prev_along() const override;
    bool is_knot() const override { return true; }
    virtual ViewTransform* effective_transform() const;
    virtual void set_transform(ViewTransform* tr);
    virtual const QORColour& colour() const;
    virtual SetRecord* inq_set_record() const { return nullptr; }
    virtual void add_bead(Bead* b);
    virtual Bead* add_bead_at(double t);
    // Points, handles and beads; no links, selection or own transform.
    virtual Knot* clone() const;
    virtual bool inq_first_option() const { return true; }
    virtual bool inq_second_option() const { return true; }

    // World coordinates, through the cache.
    Vector2 point() const;
    Vector2 in_handle() const;
    Vector2 out_handle() const;
    // Stored (local) coordinates.
    const Vector2& local_point() const { return point_; }
    const Vector2& local_in() const { return in_; }
    const Vector2& local_out() const { return out_; }

    void move_to(const Vector2& p);
    void set_in_handle(const Vector2& p);
    void set_out_handle(const Vector2& p);
    void translate(const Vector2& d);
    void place_point(const Vector2& p);
    void place_in_handle(const Vector2& p);
    void place_out_handle(const Vector2& p);
    void set_local_point(const Vector2& p);
    void set_local_in(const Vector2& p);
    void set_local_out(const Vector2& p);

    void mirror_out();
    void mirror_in();
    void align_out();
    void align_in();
    bool break_tangent();
    bool mend_tangent();
    void set_tangent_broken() { tangent_broken_ = true; }
    void clear_tangent_broken() { tangent_broken_ = false; }
    void set_corner(bool on) { corner_ = on; }
    bool tangent_broken() const { return tangent_broken_; }
    bool corner() const { return corner_; }
    bool handles_aligned(double eps) const;

    // The segment to next, in world coordinates.
    Vector2 segment_point_fast(double t) const;
    NearestOnCurve nearest_on_segment(const Vector2& p) const;
    Vector2 tangent(double t) const;
    Vector2 tangent_direction(double t) const;
    Vector2 normal(double t) const;
    bool segment_may_touch(const QORRectangle& rect) const;
    bool inq_has_two_neighbours() const { return next_ && prev_ && next_ != prev_; }
    // The four world control points of the segment to next (the knot's own
    // point standing for next's when there is none).
    void segment_points(Vector2 v[4]) const;
    // The same points where the knots cache them, valid until either knot
    // changes: a bead's position and tangent read them in place, where four
    // Vector2 copies cost out-of-line destructors for every evaluation.
    void segment_refs(const Vector2* v[4]) const;

    void refresh_beads();
    void refresh_prev_beads();
    void refresh_all_beads();
    // Installs a list without deleting the old one.
    void set_beads(BeadList* list);
    BeadList* beads() const { return beads_; }
    // Hands the list over: the knot no longer has one.
    BeadList* take_beads();

    void adopt_world();
    bool check_transform(bool flag);
    void update_world() const;
    bool world_valid() const { return world_valid_; }

    Knot* prev() const { return prev_; }
    Knot* next() const { return next_; }
    Squidge* squidge() const { return squidge_; }
    void set_prev(Knot* k) { prev_ = k; }
    void set_next(Knot* k) { next_ = k; }
    void set_squidge(Squidge* s) { squidge_ = s; }
    // Read inside a set: touches nothing else until the set has settled it.
    bool read_pending() const { return read_pending_; }
    void settle_read() { read_pending_ = false; }

private:
    Vector2 to_local(const Vector2& p) const;
    void invalidate() { world_valid_ = false; }

    Vector2 point_;
    Vector2 in_;
    Vector2 out_;
    Knot* prev_ = nullptr;
    Knot* next_ = nullptr;
    Squidge* squidge_ = nullptr;
    BeadList* beads_ = nullptr;  // owned
    bool tangent_broken_ = false;
    bool corner_ = false;
    bool read_pending_ = false;
    mutable bool world_valid_ = false;
    mutable Vector2 world_point_;
    mutable Vector2 world_in_;
    mutable Vector2 world_out_;
};

// The colour every curve element answers.
const QORColour& shared_element_colour();
