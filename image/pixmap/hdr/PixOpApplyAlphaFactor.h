// Scales every sample of a pixmap, alpha included, by a factor from 0 to 1:
// fading a premultiplied image towards transparent.
#pragma once
#include <cstdint>

#include "PixOp.h"

class PixOpApplyAlphaFactor : public PixOp {
public:
    // Kept as 16.16 fixed point: 0 for factors not above 0, 65536 from 1 up
    // (larger factors would overflow the sample width).
    explicit PixOpApplyAlphaFactor(double factor);

    PixOp* copy() const override;
    // Each sample becomes (s x factor) >> 16. False when the pixels cannot be
    // loaded, or (reported) for bits per sample other than 8 and 16.
    bool apply_in_place(QORPixmap* pixmap) override;

    uint32_t factor() const { return factor_; }

private:
    uint32_t factor_ = 0;
};
