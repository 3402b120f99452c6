// A band painted along one curve, shaped and shaded at its stroke beads, which
// it keeps in order along the curve; values the beads do not hold as keys, the
// bounds and the distances between beads are derived lazily.
#pragma once
#include "PaintOb.h"
#include "StrokeBead.h"

class BaseBeadKnot;
class Knot;
class SetSquidge;
class SquidgeCargo;

class Stroke : public PaintOb {
    QOR_DECLARE_CLASS(Stroke)
public:
    enum Kind { kWidths = 1, kColour = 2, kOpacity = 4, kAngle = 16, kBounds = 32, kSpans = 64 };
    enum Corner { kBevel = 0, kRoundCorner = 1, kButtCorner = 2, kMiter = 3 };
    static constexpr double kMiterLimit = 2.0;

    Stroke();
    Stroke(const Stroke& o);
    explicit Stroke(QORIStream& in);
    ~Stroke() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    int paint_type() const override { return 0; }
    void image(Imager& imager) override;
    QORRectangle bounds() override;
    void clear_modified() override;
    PaintOb* clone() const override { return new Stroke(*this); }
    bool is_valid() override;
    void transform_notice(const TransformNotice& n) override;
    void key_first_bead() override;
    void clear_label() override;
    void clear_changed() override;
    void clear_inherited() override;
    void interpolate(const PaintOb* other, double t, bool take_flags, bool hsv) override;
    void add(const PaintOb* other, bool take_inherited) override;
    void subtract(const PaintOb* other) override;
    bool resolve(SquidgeSet* set, SquidgeTable* table) override;
    void compute() override;
    void invalidate() override { valid_ = 0; }
    void drop_curves() override;
    bool release() override {
        invalidate();
        return false;
    }
    int latest_stamp() const override;

    bool add_bead(StrokeBead* b);
    void remove_bead(StrokeBead* b);
    // A bead that can take no place (on a curve bead another holds) is dropped.
    void reposition_bead(StrokeBead* b, bool force);
    // A bead on the curve bead another bead of this stroke holds, which only a
    // damaged stream makes: reported, removed and deleted.
    void drop_repeated_bead(StrokeBead* b);
    void insert_after(StrokeBead* b, StrokeBead* other);
    void insert_before(StrokeBead* b, StrokeBead* other);
    StrokeBead* bead_on(const Bead* curve_bead) const;
    StrokeBead* span_containing(const Bead* curve_bead) const;
    StrokeBead* matching_bead(const StrokeBead* b) const;
    void fix_bead_order();
    SetSquidge* curve() const;
    bool curve_is_closed() const;
    void set_italic(bool on);
    Knot* next_knot(Knot* k) const;
    Vector2 backward_direction(Knot* k) const;
    Vector2 forward_direction(Knot* k) const;
    void refresh(int kind);
    void invalidate_kind(int kind);

    bool forward() const { return (flags_ & paint_flags::kForward) != 0; }
    bool italic() const { return (flags_ & paint_flags::kItalic) != 0; }
    bool closed() const { return (flags_ & paint_flags::kClosed) != 0; }
    int corner() const { return static_cast<int>(field(paint_flags::kCornerShift)); }
    StrokeBead* first_bead() const { return first_; }
    StrokeBead* last_bead() const { return last_; }
    int bead_count() const;
    int valid() const { return valid_; }
    SquidgeCargo* curve_holder() const { return curve_holder_; }
    void set_curve_holder(SquidgeCargo* c) { curve_holder_ = c; }
    // Takes the curve holder and every bead's cargo off the curve and deletes them.
    void release_cargo();

private:
    void read_beads(QORIStream& in);
    void fill_in(int kind);
    void compute_bounds();
    void compute_spans();
    StrokeBead* wrap_next(StrokeBead* b) const;
    void unlink(StrokeBead* b);
    void release_curve_holder();

    StrokeBead* first_ = nullptr;
    StrokeBead* last_ = nullptr;
    int valid_ = 0;
    QORRectangle bounds_;
    int valid_stamp_ = 0;
    SquidgeCargo* curve_holder_ = nullptr;  // owned by the curve
};
