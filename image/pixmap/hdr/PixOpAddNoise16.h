// Adds one small random offset (-128 to 127) to every sample of each pixel of a
// 16-bit pixmap, leaving samples at 0 and full scale exact: the noise that
// hides banding when 8-bit images are widened to 16 bits.
#pragma once
#include "PixOp.h"

class PixOpAddNoise16 : public PixOp {
public:
    PixOp* copy() const override;
    // Works on the pixels as they are; false (reported) for a pixmap that is
    // not 16-bit or has none.
    bool apply_in_place(QORPixmap* pixmap) override;
};
