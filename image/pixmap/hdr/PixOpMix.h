// Mixes an operand image into a pixmap by a factor: 0 keeps the pixmap, 1
// gives the operand, values between blend the premultiplied samples linearly.
#pragma once
#include <cstdint>

#include "PixOpImgArith.h"

class PixOpMix : public PixOpImgArith {
public:
    // Factors outside 0..1 (and NaN, as 0) are held to that range.
    PixOpMix(double t, QORPixmap* operand) : PixOpImgArith(operand), t_(t) {}

    PixOp* copy() const override;
    void combine8(QORPixmap& destination, const QORPixmap& operand) const override;
    void combine16(QORPixmap& destination, const QORPixmap& operand) const override;

    double factor() const { return t_; }
    // The destination's weight in channel units: ceil((1 - t) x max).
    static uint32_t destination_weight(double t, uint32_t max);

private:
    double t_ = 0.0;
};
