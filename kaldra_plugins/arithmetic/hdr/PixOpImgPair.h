// The sample-by-sample combinations of the arithmetic nodes: add (saturating),
// subtract (colour only, alpha kept), multiply, minimum and maximum of a
// pixmap and an operand image of the same RGBA layout. Samples are combined
// as stored, premultiplied or not.
#pragma once
#include "PixOpImgArith.h"

class PixOpImgAdd : public PixOpImgArith {
public:
    explicit PixOpImgAdd(QORPixmap* operand) : PixOpImgArith(operand) {}
    PixOp* copy() const override;
    void combine8(QORPixmap& destination, const QORPixmap& operand) const override;
    void combine16(QORPixmap& destination, const QORPixmap& operand) const override;
};

class PixOpImgSub : public PixOpImgArith {
public:
    explicit PixOpImgSub(QORPixmap* operand) : PixOpImgArith(operand) {}
    PixOp* copy() const override;
    void combine8(QORPixmap& destination, const QORPixmap& operand) const override;
    void combine16(QORPixmap& destination, const QORPixmap& operand) const override;
};

class PixOpImgMul : public PixOpImgArith {
public:
    explicit PixOpImgMul(QORPixmap* operand) : PixOpImgArith(operand) {}
    PixOp* copy() const override;
    void combine8(QORPixmap& destination, const QORPixmap& operand) const override;
    void combine16(QORPixmap& destination, const QORPixmap& operand) const override;
};

class PixOpImgMin : public PixOpImgArith {
public:
    explicit PixOpImgMin(QORPixmap* operand) : PixOpImgArith(operand) {}
    PixOp* copy() const override;
    void combine8(QORPixmap& destination, const QORPixmap& operand) const override;
    void combine16(QORPixmap& destination, const QORPixmap& operand) const override;
};

class PixOpImgMax : public PixOpImgArith {
public:
    explicit PixOpImgMax(QORPixmap* operand) : PixOpImgArith(operand) {}
    PixOp* copy() const override;
    void combine8(QORPixmap& destination, const QORPixmap& operand) const override;
    void combine16(QORPixmap& destination, const QORPixmap& operand) const override;
};
