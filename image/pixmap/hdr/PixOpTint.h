// Tints a pixmap in place: each colour is mixed with the tint colour scaled by
// the pixel's own grey, by an amount from 0 (unchanged) to 1 (all tint).
// Premultiplied pixels are unpremultiplied for the mix and premultiplied again;
// transparent pixels and grey pixmaps are left alone.
#pragma once
#include <cstdint>

#include "PixOp.h"

class QORColour;

class PixOpTint : public PixOp {
public:
    // Red, green and blue of the colour (not above 0 counts as 0) and the amount
    // (clamped to 0..1) are kept as 16.16 fixed point.
    PixOpTint(const QORColour& colour, double amount);

    PixOp* copy() const override;
    // False when the pixels cannot be loaded, or (reported) for bits per sample
    // other than 8 and 16; the pixmap is then unchanged.
    bool apply_in_place(QORPixmap* pixmap) override;

    // The stored forms: tint components and amount in 1/65536.
    int64_t tint(int channel) const { return tint_[channel]; }
    int64_t amount() const { return amount_; }

private:
    int64_t tint_[3] = {0, 0, 0};
    int64_t amount_ = 0;
};
