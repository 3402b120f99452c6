// Paint filling areas bounded by stretches of curves: a list of FillRegions
// with one colour and one opacity, each region adding to, cutting from,
// intersecting with or toggling against those before it when imaged.
#pragma once
#include "PaintOb.h"
#include "ShadeValue.h"

class FillRegion;

class AttachFill : public PaintOb {
    QOR_DECLARE_CLASS(AttachFill)
public:
    AttachFill(const ColourValue& colour, const OpacityValue& opacity);
    // The paint part and a copy of every region; colour (0, 0, 0) and opacity
    // 0, which a merge then adds to.
    AttachFill(const AttachFill& o);
    // The regions are checked whole once read; only then does the fill own them.
    explicit AttachFill(QORIStream& in);
    ~AttachFill() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    int paint_type() const override { return 4; }
    void image(Imager& imager) override;
    QORRectangle bounds() override;
    PaintOb* clone() const override { return new AttachFill(*this); }
    void add(const PaintOb* other, bool take_inherited) override;
    void subtract(const PaintOb* other) override;
    bool resolve(SquidgeSet* set, SquidgeTable* table) override;
    void compute() override;
    void invalidate() override { bounds_valid_ = false; }
    void drop_curves() override;
    bool release() override {
        invalidate();
        return false;
    }

    // Takes r, after the last region.
    void add_region(FillRegion* r);
    FillRegion* first_region() const { return first_; }
    FillRegion* last_region() const { return last_; }
    const ColourValue& colour() const { return colour_; }
    const OpacityValue& opacity() const { return opacity_; }
    void set_colour(const ColourValue& c) { colour_ = c; }
    void set_opacity(const OpacityValue& o) { opacity_ = o; }
    bool winding() const { return (flags_ & paint_flags::kWinding) != 0; }
    bool settled() const { return settled_; }

private:
    bool regions_are_sound() const;

    FillRegion* last_ = nullptr;
    FillRegion* first_ = nullptr;
    ColourValue colour_;
    OpacityValue opacity_;
    BoundRect bounds_;
    bool bounds_valid_ = false;
    bool settled_ = true;
};
