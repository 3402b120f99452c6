// A key of a drawing column: the drawing named by its data is exposed from
// its frame for as long as the key holds. It holds or shows its own frame
// only; there are no in-between drawings.
#pragma once
#include "KeyCell.h"

class DopingCellData;

class DopingKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(DopingKeyCell)
public:
    explicit DopingKeyCell(SubColumn* subcolumn = nullptr, int frame = -1, int id = 0);
    DopingKeyCell(const DopingKeyCell& other) = default;
    explicit DopingKeyCell(QORIStream& in) : KeyCell(in) {}
    ~DopingKeyCell() override;

    BaseCell* clone() const override { return new DopingKeyCell(*this); }
    CellData* make_data() override;
    int type_code() const override { return 2; }
    void set_subcolumn(SubColumn* s) override;
    BaseCell* make_inbetween(int) override { return nullptr; }
    bool allows_interpolation(int mode) const override { return mode == kKeyHold || mode == kKeyOwnFrame; }

    DopingCellData* doping_data() const;
    // The pegging of the key's drawing from its alignment record; 0 when the
    // drawing cannot be locked.
    double pegging() const;
    void set_pegging(double value);
};
