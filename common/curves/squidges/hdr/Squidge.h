// A curve: an open or closed chain of knots joined by cubic Bezier segments,
// with beads on the segments. It owns its knots and offers the curve-level
// geometry: nearest point, bounds, shape-preserving splits and merges, bead
// moves, lengths, distances and walks along the curve.
#pragma once
#include "Bead.h"
#include "Knot.h"

class Squidge;

// A position on a squidge: a knot and the parameter on the segment starting at it.
struct CurvePosition {
    Knot* knot = nullptr;
    double t = 0.0;
};

// What Squidge::nearest found.
struct SquidgeHit {
    Knot* knot = nullptr;
    const Squidge* squidge = nullptr;
    double distance_squared = 0.0;
    Vector2 point;
    double t = 0.0;
};

// The position of a knot (its parameter 0) or a bead (its knot and parameter).
CurvePosition position_of(const BaseBeadKnot* element);

class Squidge : public QORObject {
    QOR_DECLARE_CLASS(Squidge)
public:
    Squidge();
    Squidge(const Squidge&) = delete;
    Squidge& operator=(const Squidge&) = delete;
    explicit Squidge(QORIStream& in);
    ~Squidge() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    virtual bool inq_store_knots() const { return true; }
    virtual void append(Knot* k);
    virtual void prepend(Knot* k);
    virtual void insert(Knot* after, Knot* k);
    virtual void del_knot(Knot* k);
    virtual void split_segment(Knot* k, double a);
    virtual Knot* make_knot(const Vector2& p, const Vector2& in, const Vector2& out);
    virtual Knot* make_knot(const Vector2& p);
    virtual Knot* make_knot();
    virtual Squidge* clone() const;
    virtual QORRectangle bounding_box() const;
    virtual void move_bead_to(Bead* b, const CurvePosition& pos);
    virtual void move_bead(Bead* b, Knot* k, double t);
    virtual bool inq_query_a() const { return true; }
    virtual bool inq_query_b() const { return true; }
    virtual bool inq_query_c() const { return true; }
    virtual bool inq_query_d() const { return true; }
    virtual void select() { selected_ = true; }
    virtual void deselect() { selected_ = false; }
    virtual bool is_selected() const { return selected_; }
    virtual ViewTransform* transform() const { return transform_; }
    virtual void set_transform(ViewTransform* tr);
    virtual bool check_transform();

    void del_knot_and_beads(Knot* k);
    void join_after(Squidge* other);
    void join_before(Squidge* other);
    Knot* append_point(const Vector2& p);
    Knot* append_with_handles(const Vector2& tail_out, const Vector2& in, const Vector2& point);

    void set_closed();
    void close_with_segment();
    void close_merging_end();
    void close_if_near(double eps);
    void open_at(Knot* k);

    double remove_knot_refit(Knot* k);
    // Fits one segment over the two that meet at k; the fitted parameter of k.
    double merge_segments_fit(Knot* k);
    Bead* knot_to_bead(Knot* k, double a);
    Knot* bead_to_knot(Bead* b);
    void reverse();
    void translate(const Vector2& d);

    Bead* next_bead(Bead* b) const;
    Bead* prev_bead(Bead* b) const;

    SquidgeHit nearest(const Vector2& p) const;
    void renew_stamp();

    double segment_length(const Knot* k, double t0, double t1) const;
    double total_length() const;
    double distance_along(const CurvePosition& from, const CurvePosition& to, int direction) const;
    double distance_between(const BaseBeadKnot* e1, const BaseBeadKnot* e2, int direction) const;
    CurvePosition step_along(const CurvePosition& from, int direction, double distance) const;
    int compare_positions(const CurvePosition& a, const CurvePosition& b) const;
    int compare_elements(const BaseBeadKnot* e1, const BaseBeadKnot* e2) const;

    // Forgets the knots without touching or deleting them.
    void release_knots() { head_ = tail_ = nullptr; }
    // Read inside a set: deletes nothing until the set has settled it.
    bool read_pending() const { return read_pending_; }
    void settle_read() { read_pending_ = false; }

    Knot* head() const { return head_; }
    Knot* tail() const { return tail_; }
    bool closed() const { return closed_; }
    int stamp() const { return stamp_; }
    int knot_count() const;

protected:
    // Unlinks k as del_knot does, without touching beads; true when k was the
    // tail of an open squidge.
    bool unlink_knot(Knot* k);
    void link_ends();

private:
    Knot* head_ = nullptr;
    Knot* tail_ = nullptr;
    bool closed_ = false;
    bool selected_ = false;
    ViewTransform* transform_ = nullptr;  // not owned
    int stamp_ = 0;
    bool read_pending_ = false;
};
