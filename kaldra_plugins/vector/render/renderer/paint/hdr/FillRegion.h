// An area bounded by stretches of several curves: a FillRegion is a ring of
// RegionEdges, each walking one curve between two positions, and the region
// walks its outline as cubic segments. Rings are joined by shared knots.
#pragma once
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class AttachFill;
class BaseBeadKnot;
class FillRegion;
class SetBead;
class SetKnot;
class SetSquidge;
class SquidgeSet;
class SquidgeTable;

// A position on or at a curve: a bead of the edge's curve, and the knot that
// joins the edge to its neighbour (on this curve or on the neighbour's).
struct RegionEnd {
    SetBead* bead = nullptr;
    SetKnot* knot = nullptr;
};

class RegionEdge : public QORObject {
    QOR_DECLARE_CLASS(RegionEdge)
public:
    RegionEdge(SetSquidge* curve, const RegionEnd& start, const RegionEnd& end, int direction = 1);
    // The positions, curve and direction; no ring links and no owner.
    RegionEdge(const RegionEdge& o);
    RegionEdge& operator=(const RegionEdge&) = delete;
    explicit RegionEdge(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new RegionEdge(*this); }

    BaseBeadKnot* start_point() const;
    BaseBeadKnot* end_point() const;
    bool is_whole_curve() const;
    void reverse();
    int effective_direction() const;
    // The curve, beads and knots of the same ids in the table for the set.
    void remap(const SquidgeSet* set, const SquidgeTable* table);
    void clear_references();

    RegionEdge* next() const { return next_; }
    RegionEdge* prev() const { return prev_; }
    FillRegion* region() const { return region_; }
    SetSquidge* curve() const { return curve_; }
    const RegionEnd& start() const { return start_; }
    const RegionEnd& end() const { return end_; }
    int direction() const { return direction_; }

private:
    friend class FillRegion;
    bool on_curve(const SetKnot* k) const;

    RegionEdge* next_ = nullptr;
    RegionEdge* prev_ = nullptr;
    FillRegion* region_ = nullptr;
    RegionEnd start_;
    RegionEnd end_;
    SetSquidge* curve_ = nullptr;  // the frame's curve model owns the curve and its elements
    int direction_ = 1;
};

class FillRegion : public QORObject {
    QOR_DECLARE_CLASS(FillRegion)
public:
    FillRegion() = default;
    // Every edge of o in ring order, through add_edge; closed when o was.
    FillRegion(const FillRegion& o);
    FillRegion& operator=(const FillRegion&) = delete;
    // Each object of the ring may be written first inside another, so links
    // are taken as they come; the ring is checked whole when this region is
    // read, and only then does the region own its edges.
    explicit FillRegion(QORIStream& in);
    ~FillRegion() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new FillRegion(*this); }

    // Takes e when it answers true (e may then be merged away and deleted).
    bool add_edge(RegionEdge* e);
    bool close();
    // Null, changing nothing, for an edge of another region.
    RegionEdge* remove_edge(RegionEdge* e);
    bool is_closed() const { return first_ != nullptr && first_->prev_ == last_; }
    BoundRect bounds();
    bool uses_non_zero_rule() const;

    RegionEdge* first_edge() const { return first_; }
    RegionEdge* last_edge() const { return last_; }
    FillRegion* next() const { return next_; }
    FillRegion* prev() const { return prev_; }
    AttachFill* fill() const { return fill_; }
    int composition() const { return composition_; }
    void set_composition(int c) { composition_ = c; }
    bool inverted() const { return invert_; }
    void set_inverted(bool on) { invert_ = on; }
    // Whether the region owns its ring: always, except while it is read.
    bool settled() const { return settled_; }

    // Walks every edge from the first, once.
    template <class F>
    void for_each_edge(F f) const {
        RegionEdge* e = first_;
        while (e != nullptr) {
            RegionEdge* n = e == last_ || e->next_ == first_ ? nullptr : e->next_;
            f(e);
            e = n;
        }
    }

private:
    friend class AttachFill;
    void own(RegionEdge* e);
    void append(RegionEdge* e);
    void prepend(RegionEdge* e);
    bool ring_is_sound() const;

    FillRegion* next_ = nullptr;
    FillRegion* prev_ = nullptr;
    AttachFill* fill_ = nullptr;
    RegionEdge* first_ = nullptr;
    RegionEdge* last_ = nullptr;
    int composition_ = 1;
    bool invert_ = false;
    bool settled_ = true;
    BoundRect bounds_;
    bool bounds_valid_ = false;
};

// The outline of a region as cubic segments, edge by edge in ring order.
class RegionOutline {
public:
    explicit RegionOutline(const FillRegion& r) : region_(r) {}
    // The next segment's four control points; false at the end.
    bool next_segment(Vector2 out[4]);

private:
    bool start_next_edge();

    const FillRegion& region_;
    RegionEdge* edge_ = nullptr;
    bool started_ = false;
    bool done_ = false;
    bool in_edge_ = false;
    BaseBeadKnot* current_ = nullptr;
    BaseBeadKnot* end_ = nullptr;
    int direction_ = 1;
    int steps_left_ = 0;
};
