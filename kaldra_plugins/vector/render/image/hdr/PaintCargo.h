// Cargo that ties attached paint to the curves and beads it lies on, so that
// edits of the curves reach the paint; and the process-wide observer the
// vector tools install to hear of stroke beads.
#pragma once
#include "Cargo.h"

class BasePaintSet;
class Fill;
class Stroke;
class StrokeBead;

class BeadCargoObserver {
public:
    virtual ~BeadCargoObserver() = default;
    virtual void bead_evaluating(StrokeBead*) {}
    virtual void bead_refreshed(StrokeBead*) {}
    virtual Matrix33 transform_for(StrokeBead*) { return Matrix33(); }
    virtual void bead_going(StrokeBead*) {}
    virtual void stroke_empty(Stroke*) {}
};
// Null when no tool has installed one; returns the previous observer.
BeadCargoObserver* bead_cargo_observer();
BeadCargoObserver* set_bead_cargo_observer(BeadCargoObserver* o);

// One per curve of an attached fill, also listed in the fill's holders.
class FillCurveCargo : public SquidgeCargo {
public:
    FillCurveCargo(SetSquidge* curve, Fill* fill) : SquidgeCargo(curve), fill_(fill) {}
    // Moved onto an equal curve.
    void set_squidge(SetSquidge* s) override;
    // The curve goes away.
    void curve_reshaped() override;
    void curve_changed() override;
    bool inq_cargo_flag() const override { return true; }
    Fill* fill() const { return fill_; }

private:
    Fill* fill_;  // not owned
};

// The stroke's curve holder.
class StrokeCurveCargo : public SquidgeCargo {
public:
    StrokeCurveCargo(SetSquidge* curve, Stroke* stroke) : SquidgeCargo(curve), stroke_(stroke) {}
    ~StrokeCurveCargo() override;
    void curve_changed() override;
    void curve_reshaped() override;
    bool inq_cargo_flag() const override { return true; }
    Stroke* stroke() const { return stroke_; }

private:
    Stroke* stroke_;  // not owned
};

// One per stroke bead of an attached stroke, on its curve bead; stored as a
// plain "BeadCargo".
class StrokeBeadCargo : public BeadCargo {
public:
    StrokeBeadCargo(SetBead* bead, StrokeBead* stroke_bead) : BeadCargo(bead), stroke_bead_(stroke_bead) {}
    // The stroke bead it names forgets it.
    ~StrokeBeadCargo() override;
    void bead_evaluating() override;
    void bead_refreshed() override;
    void bead_moved() override;
    void transformed(const Matrix33& m) override;
    // The curve bead goes away.
    void detaching() override;
    void select_request(int on) override;
    bool display_query() const;
    Matrix33 transform_query() const;
    StrokeBead* stroke_bead() const { return stroke_bead_; }

private:
    StrokeBead* stroke_bead_;  // not owned
};
