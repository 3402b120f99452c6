// Inverts the colours of a pixmap (each colour sample s becomes M - s), keeping
// alpha; premultiplied pixels are inverted within their own coverage.
#pragma once
#include "PixOp.h"

class PixOpInvert : public PixOp {
public:
    PixOp* copy() const override;
    // False when the pixels cannot be loaded, or (reported) for bits per sample
    // other than 8 and 16.
    bool apply_in_place(QORPixmap* pixmap) override;
};
