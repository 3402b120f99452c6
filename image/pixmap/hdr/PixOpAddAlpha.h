// Gives a pixmap an alpha channel: RGB becomes RGBA and grey becomes grey with
// alpha, at the same sample width, opaque. Layouts with alpha come back as a
// copy of the same type.
#pragma once
#include <cstdint>

#include "PixOp.h"

class PixOpAddAlpha : public PixOp {
public:
    PixOp* copy() const override;
    // A new pixmap of the type with alpha (through PixOpConvertType), or null.
    QORPixmap* apply(QORPixmap* pixmap) override;

    // The type with alpha for a pixmap type; types with alpha, and unknown ones,
    // map to themselves.
    static uint32_t type_with_alpha(uint32_t type);
};
