// The curves, knots, dormant knots and beads of one drawing of a vector level:
// the curve library's set elements with a flag saying the drawing keys them
// itself, transient change marks and the numbers older levels stored.
#pragma once
#include "SetElements.h"
#include "SetSquidge.h"

class FrameSet;

class FrameKnot : public SetKnot {
    QOR_DECLARE_CLASS(FrameKnot)
public:
    FrameKnot() = default;
    explicit FrameKnot(const Vector2& p) : SetKnot(p) {}
    FrameKnot(const Vector2& p, const Vector2& in, const Vector2& out) : SetKnot(p, in, out) {}
    explicit FrameKnot(QORIStream& in);
    void storer(QOROStream& out) const override;
    // Same id, flags and numbers; beads copied with their ids.
    FrameKnot* copy() const override;
    Bead* add_bead_at(double t) override;
    Knot* clone() const override { return copy(); }
    SetKnot* duplicate() const override { return new FrameKnot(point(), in_handle(), out_handle()); }

    bool key = false;
    bool changed = false;
    bool changed_b = false;
    int number_a = -1;
    int number_b = 0;
};

class FrameBead : public SetBead {
    QOR_DECLARE_CLASS(FrameBead)
public:
    FrameBead(double t, Knot* k) : SetBead(t, k) {}
    explicit FrameBead(QORIStream& in);
    void storer(QOROStream& out) const override;
    Bead* clone() const override { return clone_onto(nullptr); }
    Bead* clone_onto(Knot* k) const override;

    bool key = false;
    bool changed = false;
    bool interpolated = false;
};

class FrameInacKnot : public InactiveKnot {
    QOR_DECLARE_CLASS(FrameInacKnot)
public:
    FrameInacKnot(double t, Knot* k) : InactiveKnot(t, k) {}
    explicit FrameInacKnot(QORIStream& in);
    void storer(QOROStream& out) const override;
    Bead* clone() const override { return clone_onto(nullptr); }
    Bead* clone_onto(Knot* k) const override;

    bool key = false;
    bool changed = false;
    bool interpolated = false;
    int number_a = -1;
    int number_b = 0;
};

class FrameSquidge : public SetSquidge {
    QOR_DECLARE_CLASS(FrameSquidge)
public:
    FrameSquidge() = default;
    explicit FrameSquidge(QORIStream& in);
    void storer(QOROStream& out) const override;
    // Same ids, knots, beads and flags; changed cleared; no cargo.
    FrameSquidge* copy() const override;
    Squidge* clone() const override { return copy(); }
    SetSquidge* new_empty() const override { return new FrameSquidge; }
    Knot* make_knot(const Vector2& p, const Vector2& in, const Vector2& out) override;
    Knot* make_knot(const Vector2& p) override;
    Knot* make_knot() override;
    Bead* make_inactive_knot(double t, Knot* k) override { return new FrameInacKnot(t, k); }
    void changed() override;

    FrameSet* frame_set() const;
    void mark_changed();
    void clear_changed();
    // Moves the knots towards q's by number at t (w = 1 - t), then smooths.
    void interpolate(double w, const FrameSquidge& q, double t);
    // Moves the plain beads towards their places on q.
    void interpolate_beads(double w, const FrameSquidge& q, double t, bool flag);
    void smooth_knots();

    bool key = false;
    bool changed_flag = false;
    bool flag_b = false;
    bool flag_c = false;
    bool flag_e = false;
    bool flag_d = false;
    bool flag_f = false;
    bool flag_g = false;
    int number_a = -1;
    int number_b = 0;

private:
    BaseBeadKnot* element(long id) const;
    // Where B should go when q has no bead of its number: B's parameter
    // between its numbered neighbours mapped onto theirs in q.
    bool remap_position(const SetBead& b, const FrameSquidge& q, CurvePosition& out) const;
};

// The element number a curve table knows a knot or bead by; 0 for others.
long frame_element_id(const BaseBeadKnot* e);
