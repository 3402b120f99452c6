// Knots and beads of the curves of a squidge set: ids shared across copies of
// the set, selection mirrored in the set's lists, cargo, attachments of knots
// to beads of other curves, and dormant knots held as beads.
#pragma once
#include "Bead.h"
#include "Knot.h"

class AttachBeadCargo;
class BeadCargo;
class SetSquidge;
class SquidgeSet;
class SquidgeTable;

class SetKnot : public Knot {
    QOR_DECLARE_CLASS(SetKnot)
public:
    enum AttachFlags { kFollows = 1, kDriven = 2, kFree = 4 };

    SetKnot() = default;
    explicit SetKnot(const Vector2& p) : Knot(p) {}
    SetKnot(const Vector2& p, const Vector2& in, const Vector2& out) : Knot(p, in, out) {}
    explicit SetKnot(QORIStream& in);
    // An attached knot first has its attachment's bead removed.
    ~SetKnot() override;
    void storer(QOROStream& out) const override;
    // Same id and tangent flags; beads re-made with their ids.
    SetKnot* copy() const override;

    int set_code() const override { return 7; }
    bool select(bool toggle) override;
    void deselect() override;
    bool inq_editable() const override;
    bool inq_visible() const override { return inq_editable(); }
    Bead* add_bead_at(double t) override;
    // No id; made by the curve when there is one.
    Knot* clone() const override;
    virtual bool inq_can_deactivate() const;
    virtual SetKnot* duplicate() const;
    virtual Bead* add_inactive_knot(double t);
    virtual void set_id(long id) { id_ = id; }
    virtual long get_id() const { return id_; }
    virtual void register_ids(SquidgeTable& table, long set_id);
    virtual void unregister_ids(SquidgeTable& table, long set_id, bool keep);
    virtual int extra_query() const { return 0; }
    virtual void curve_changed();
    virtual bool inq_unattached() const { return attachment_ == nullptr; }

    SetSquidge* set_curve() const;
    SquidgeSet* inq_set() const;
    // The nearest knot back (forward) that is free or attached; null when none.
    SetKnot* find_prev_anchor() const;
    SetKnot* find_next_anchor() const;
    // Takes t as its transform, its stored coordinates kept as local to it.
    void adopt_transform(ViewTransform* t) {
        transform_ = t;
        update_world();
    }
    void attach(AttachBeadCargo* attachment);
    void detach();
    AttachBeadCargo* attachment() const { return attachment_; }
    void forget_attachment() { attachment_ = nullptr; }
    int attach_flags() const { return attach_flags_; }
    void set_attach_flags(int f) { attach_flags_ = f; }

private:
    long id_ = 0;
    AttachBeadCargo* attachment_ = nullptr;  // belongs to its bead
    int attach_flags_ = kFollows | kFree;
};

class SetBead : public Bead {
    QOR_DECLARE_CLASS(SetBead)
public:
    SetBead(double t, Knot* k) : Bead(t, k) {}
    explicit SetBead(QORIStream& in);
    // The cargo, then the attachment, each told first.
    ~SetBead() override;
    void storer(QOROStream& out) const override;

    int set_code() const override { return 7; }
    bool select(bool toggle) override;
    void deselect() override;
    bool inq_editable() const override;
    bool inq_visible() const override { return SetBead::inq_editable(); }
    void before_evaluate() const override;
    void after_refresh() override;
    Bead* clone() const override;
    virtual Bead* clone_onto(Knot* k) const;
    virtual void set_cargo(BeadCargo* c);
    virtual bool release_cargo(BeadCargo* c);
    virtual void delete_cargo();
    virtual void set_id(long id) { id_ = id; }
    virtual long get_id() const { return id_; }
    virtual void register_ids(SquidgeTable& table, long set_id);
    virtual void unregister_ids(SquidgeTable& table, long set_id, bool keep);
    virtual void select_via_cargo(bool toggle);
    virtual int extra_query() const { return 0; }
    virtual void curve_changed();

    SetSquidge* set_curve() const;
    SquidgeSet* inq_set() const;
    bool inq_cargo_query() const;
    AttachBeadCargo* attachment() const { return attachment_; }
    void set_attachment(AttachBeadCargo* a) { attachment_ = a; }
    BeadCargo* cargo() const { return cargo_; }
    // Read inside a set: owns nothing until the set has settled its elements.
    void settle() { pending_ = false; }
    // The attachment as read: it may still have been being read itself then.
    BeadCargo* stored_attachment() const;
    void forget_stored_attachment() { attachment_read_ = nullptr; }

private:
    bool pending_ = false;
    BeadCargo* attachment_read_ = nullptr;
    AttachBeadCargo* attachment_ = nullptr;  // owned
    BeadCargo* cargo_ = nullptr;             // owned
    long id_ = 0;
};

// A dormant knot: a bead on the segment of the knot before it, its parameter
// kept inside [0.0001, 0.9999].
class InactiveKnot : public SetBead {
    QOR_DECLARE_CLASS(InactiveKnot)
public:
    InactiveKnot(double t, Knot* k) : SetBead(t, k) {}
    explicit InactiveKnot(QORIStream& in);

    int set_code() const override { return 6; }
    bool inq_editable() const override { return false; }
    bool is_inactive_knot() const override { return true; }
    ViewTransform* effective_transform() const override;
    Bead* clone() const override;
    bool inq_extra_query() const override { return SetBead::inq_editable(); }
    Bead* clone_onto(Knot* k) const override;
    void curve_changed() override {}
};
