// Delegates of paint objects held in a level's paint lists: SetPaintOb ties
// its paint to its list and the level's paint table; FramePaintOb also knows
// whether its paint found its curves in the drawing it is shown on.
#pragma once
#include "PaintOb.h"

class Fill;
class FrameSet;
class PaintList;
class PaintTable;
class Stroke;

class SetPaintOb : public PaintObDelegate {
    QOR_DECLARE_CLASS(SetPaintOb)
public:
    // Clears the paint's label: the table gives it one when linked.
    explicit SetPaintOb(PaintOb* p = nullptr);
    explicit SetPaintOb(QORIStream& in);
    // Leaves its list first.
    ~SetPaintOb() override;
    void storer(QOROStream& out) const override;

    void bead_removed(StrokeBead* b) override;
    void bead_added(StrokeBead* b) override;
    StrokeBead* matching_bead(const StrokeBead* b) const override;
    StrokeBead* copy_bead(const StrokeBead* b) const override;

    int label() const;
    PaintList* owner() const;
    void set_label(int n);
    void set_owner(PaintList* list);
    PaintTable* table() const;
    int list_number() const;
    // Enters the paint (and a stroke's beads) in the table; false when that
    // fails or a stroke is left without beads.
    bool link();
    void unlink();
    int paint_type() const;
    Stroke* as_stroke() const;
    Fill* as_fill() const;
};

class FramePaintOb : public SetPaintOb {
    QOR_DECLARE_CLASS(FramePaintOb)
public:
    explicit FramePaintOb(PaintOb* p = nullptr);
    explicit FramePaintOb(QORIStream& in);
    void storer(QOROStream& out) const override;

    PaintObDelegate* clone() const override { return new FramePaintOb(nullptr); }
    PaintOb* copy_paint() const override;
    StrokeBead* copy_bead(const StrokeBead* b) const override;

    // Whether the paint finds its curves and beads in set (true without one).
    void set_frame_set(FrameSet* set);
    bool visible() const { return visible_; }

private:
    bool visible_ = true;
};
