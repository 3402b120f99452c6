// The curves of one drawing of a vector level, linked to the level's curve
// table so that a curve, knot or bead has the same number in every drawing;
// in-betweens are copies of the earlier key interpolated towards the later.
#pragma once
#include "SquidgeSet.h"

class FrameSquidge;

class FrameSet : public SquidgeSet {
    QOR_DECLARE_CLASS(FrameSet)
public:
    explicit FrameSet(SquidgeTable* table = nullptr);
    // Copies of every curve, registered in table (the source's when null).
    FrameSet(const FrameSet& o, SquidgeTable* table = nullptr);
    explicit FrameSet(QORIStream& in);
    ~FrameSet() override;
    void storer(QOROStream& out) const override;
    FrameSet* copy() const override { return new FrameSet(*this); }

    void add_squidge(SetSquidge* s) override;
    bool remove_squidge(SetSquidge* s) override;
    SetSquidge* new_set_curve() const override;
    void changed() override;

    void link_to_table(SquidgeTable* table);
    SquidgeTable* table() const { return table_; }
    FrameSquidge* curve(long id) const;
    void mark_changed() { changed_ = true; }
    // Puts new_curve in old's place (either may be null); false, reported,
    // when old is not in the set.
    bool replace_squidge(SetSquidge* old_curve, SetSquidge* new_curve);
    // The two stages of in-betweening this copy of the earlier key towards other.
    void interpolate_squidges(double t, const FrameSet& other);
    void interpolate_cargo(double t, const FrameSet& other, bool flag);

    bool key = false;
    bool second = false;
    bool changed_flag() const { return changed_; }

private:
    SquidgeTable* table_ = nullptr;  // not owned
    bool changed_ = false;
};
