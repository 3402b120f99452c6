// The back-to-front order of a drawing's paint, rebuilt for a copied paint
// list by matching labels.
#pragma once
#include "PaintOrdering.h"

class SetPaintOb;

class PaintLabelOrdering : public PaintOrdering {
    QOR_DECLARE_CLASS(PaintLabelOrdering)
public:
    PaintLabelOrdering() = default;
    explicit PaintLabelOrdering(QORIStream& in) : PaintOrdering(in) {}

    // With a paint list: other's order of that list's paint with the same labels.
    void copy_from(const PaintOrdering& other, BasePaintSet* set) override;
    void replace(SetPaintOb* old_d, SetPaintOb* new_d);
};
