// The generated pointer lists of palettes: PalPalettePtrEDList (the palettes of
// a model's list) and PalPaletteCPtrEDList (the palettes a lookup table consults
// for one model, stored last to first). Neither owns its palettes.
#pragma once
#include "GeneratedLists.h"
#include "PalPalette.h"

extern template class EDList<PalPalette*, 63>;

class PalPalettePtrEDList : public EDList<PalPalette*, 63> {
    QOR_DECLARE_CLASS(PalPalettePtrEDList)
public:
    using EDList::EDList;
};

class PalPaletteCPtrEDList : public EDList<PalPalette*, 63> {
    QOR_DECLARE_CLASS(PalPaletteCPtrEDList)
public:
    PalPaletteCPtrEDList() = default;
    PalPaletteCPtrEDList(const PalPaletteCPtrEDList&) = default;
    PalPaletteCPtrEDList& operator=(const PalPaletteCPtrEDList&) = default;
    // Each palette read is pushed at the front, so the order survives a round trip.
    explicit PalPaletteCPtrEDList(QORIStream& in);
    // The count, then the palettes from the last to the first.
    void storer(QOROStream& out) const override;

    void push_front(PalPalette* p);
    PalPalette* front() const { return is_empty() ? nullptr : first()->value; }
    PalPalette* back() const {
        return is_empty() ? nullptr : static_cast<const Node*>(list.last_node())->value;
    }
    bool is_empty() const { return list.is_empty(); }
};
