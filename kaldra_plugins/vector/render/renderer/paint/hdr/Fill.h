// The area bounded by one or more closed curves, painted with one colour and
// one opacity under the even-odd or the non-zero winding rule; the curves are
// known by pointer within one curve set and by id across sets.
#pragma once
#include <vector>

#include "PaintOb.h"
#include "ShadeValue.h"

class QORLinkedList;
class SetSquidge;

class Fill : public PaintOb {
    QOR_DECLARE_CLASS(Fill)
public:
    Fill(int n, SetSquidge* const* curves, const ColourValue& colour, const OpacityValue& opacity);
    Fill(const Fill& o);
    explicit Fill(QORIStream& in);
    ~Fill() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    int paint_type() const override { return 1; }
    void image(Imager& imager) override;
    QORRectangle bounds() override;
    PaintOb* clone() const override { return new Fill(*this); }
    bool is_valid() override;
    void interpolate(const PaintOb* other, double t, bool take_flags, bool hsv) override;
    void add(const PaintOb* other, bool take_inherited) override;
    void subtract(const PaintOb* other) override;
    bool resolve(SquidgeSet* set, SquidgeTable* table) override;
    void compute() override;
    void drop_curves() override;
    int latest_stamp() const override;

    void share_curves(const Fill& other);
    bool remove_curve(const SetSquidge* c);
    void replace_curve(SetSquidge* c);
    // The cargo tying the fill to its curves (a list of SquidgeCargo), owned by
    // the curves; the fill holds the list.
    void set_holders(QORLinkedList* list) { holders_ = list; }
    QORLinkedList* holders() const { return holders_; }
    // Takes every holder off its curve and deletes it, then the list.
    void release_holders();

    int curve_count() const { return static_cast<int>(curves_.size()); }
    bool has_curve_array() const { return has_curves_; }
    SetSquidge* curve(int i) const { return curves_[static_cast<size_t>(i)]; }
    int id_count() const { return static_cast<int>(ids_.size()); }
    long curve_id(int i) const { return ids_[static_cast<size_t>(i)]; }
    const ColourValue& colour() const { return colour_; }
    const OpacityValue& opacity() const { return opacity_; }
    void set_colour(const ColourValue& c) { colour_ = c; }
    void set_opacity(const OpacityValue& o) { opacity_ = o; }
    bool winding() const { return (flags_ & paint_flags::kWinding) != 0; }

private:
    void read_curves(QORIStream& in);

    QORLinkedList* holders_ = nullptr;
    QORRectangle bounds_;
    bool has_curves_ = false;
    std::vector<SetSquidge*> curves_;  // not owned
    std::vector<long> ids_;
    ColourValue colour_;
    OpacityValue opacity_;
};
