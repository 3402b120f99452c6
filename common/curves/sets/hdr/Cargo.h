// Cargo riding on the curves of a squidge set: the base classes whose hooks
// derived cargo gives behaviour, and the attachment that ties a knot of one
// curve to a bead of another so that the knot follows the bead.
#pragma once
#include "AttachTransform.h"
#include "Matrix.h"
#include "QORObject.h"
#include "Rectangle.h"

class SetBead;
class SetKnot;
class SetSquidge;
class SquidgeTable;

class BeadCargo : public QORObject {
    QOR_DECLARE_CLASS(BeadCargo)
public:
    explicit BeadCargo(SetBead* bead = nullptr) : bead_(bead) {}
    BeadCargo(const BeadCargo&) = delete;
    BeadCargo& operator=(const BeadCargo&) = delete;
    explicit BeadCargo(QORIStream& in);
    ~BeadCargo() override;
    void storer(QOROStream& out) const override;

    virtual BeadCargo* clone_for(SetBead* bead) const { return new BeadCargo(bead); }
    virtual void set_handle(long h) { handle_ = h; }
    virtual long get_handle() const { return handle_; }
    // Keeps a handle it already has.
    virtual void register_ids(SquidgeTable& table, long set_id);
    virtual void unregister_ids(SquidgeTable& table, long set_id);
    virtual BeadCargo* new_for(SetBead* bead) const { return new BeadCargo(bead); }
    virtual void bead_evaluating() {}
    virtual void bead_moved() {}
    virtual void bead_refreshed() {}
    virtual void transformed(const Matrix33&) {}
    virtual QORRectangle bounds() const { return QORRectangle(); }
    virtual void selected() {}
    virtual void deselected() {}
    virtual void detaching() {}
    virtual void select_request(int) {}
    virtual bool inq_cargo_flag() const { return true; }

    SetBead* bead() const { return bead_; }
    void set_bead(SetBead* b) { bead_ = b; }

private:
    SetBead* bead_ = nullptr;  // the bead owns the cargo
    long handle_ = 0;
};

class SquidgeCargo : public QORObject {
    QOR_DECLARE_CLASS(SquidgeCargo)
public:
    explicit SquidgeCargo(SetSquidge* s = nullptr) : squidge_(s) {}
    SquidgeCargo(const SquidgeCargo&) = delete;
    SquidgeCargo& operator=(const SquidgeCargo&) = delete;
    explicit SquidgeCargo(QORIStream& in);
    void storer(QOROStream& out) const override;

    virtual void set_squidge(SetSquidge* s) { squidge_ = s; }
    virtual void set_handle(long h) { handle_ = h; }
    virtual long get_handle() const { return handle_; }
    virtual SquidgeCargo* clone_for(SetSquidge* s) const { return new SquidgeCargo(s); }
    virtual void hook_a() {}
    virtual void hook_b() {}
    // Also called just before the curve deletes its cargo.
    virtual void curve_reshaped() {}
    virtual void curve_changed() {}
    virtual void curve_event_b() {}
    virtual void curve_event_a() {}
    virtual bool inq_cargo_flag() const { return false; }

    SetSquidge* squidge() const { return squidge_; }

private:
    SetSquidge* squidge_ = nullptr;  // not owned
    long handle_ = 0;
};

class AttachBeadCargo : public BeadCargo {
    QOR_DECLARE_CLASS(AttachBeadCargo)
public:
    AttachBeadCargo(SetBead* bead, SetKnot* knot);
    explicit AttachBeadCargo(QORIStream& in);
    // Frees the knot and re-places its neighbours' attachments.
    ~AttachBeadCargo() override;
    void storer(QOROStream& out) const override;

    void bead_refreshed() override { update(); }
    // Places the three transforms of this attachment and of its neighbours'.
    void update() override;

    SetKnot* knot() const { return knot_; }
    void clear_knot() { knot_ = nullptr; }
    int neighbour_flags() const { return neighbour_flags_; }
    AttachTransform* own_transform() const { return own_; }
    AttachTransform* forward_transform() const { return forward_; }
    AttachTransform* backward_transform() const { return backward_; }
    int own_mode() const { return own_mode_; }
    int span_mode() const { return span_mode_; }
    // Read inside a set: touches no knot until the set has settled it.
    void settle() { pending_ = false; }
    void set_modes(int own_mode, int span_mode) {
        own_mode_ = own_mode;
        span_mode_ = span_mode;
    }

private:
    SetKnot* knot_ = nullptr;  // not owned
    int neighbour_flags_ = 0;
    AttachTransform* own_ = nullptr;
    AttachTransform* forward_ = nullptr;
    AttachTransform* backward_ = nullptr;
    int own_mode_ = 1;
    int span_mode_ = 1;
    bool pending_ = false;
};
