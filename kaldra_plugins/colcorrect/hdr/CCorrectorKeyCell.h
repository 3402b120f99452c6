// The key cells of the colour-corrector track, which interpolate towards the
// next key, and the in-between cells whose settings are mixed from the two.
#pragma once
#include <new>

#include "KeyCell.h"

class CCorrectorKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(CCorrectorKeyCell)
public:
    // Interpolating, with a fairing timing curve.
    explicit CCorrectorKeyCell(SubColumn* subcolumn = nullptr, int id = -1, int frame = -1);
    CCorrectorKeyCell(const CCorrectorKeyCell& other) = default;
    explicit CCorrectorKeyCell(QORIStream& in) : KeyCell(in) {}
    ~CCorrectorKeyCell() override;

    BaseCell* clone() const override { return new (std::nothrow) CCorrectorKeyCell(*this); }
    CellData* make_data() override;
    int type_code() const override;
    BaseCell* make_inbetween(int k) override;
};

class CCorrectorInbetweenCell : public InbetweenCell {
public:
    CCorrectorInbetweenCell(KeyCell* key, int k) : InbetweenCell(key, k) {}
    CCorrectorInbetweenCell(const CCorrectorInbetweenCell&) = default;
    ~CCorrectorInbetweenCell() override;
    BaseCell* clone() const override { return new (std::nothrow) CCorrectorInbetweenCell(*this); }
    CellData* make_data() override;
};
