// Lightens a pixmap towards white by halving every colour's distance from it:
// the faded look of drawings shown for reference. Premultiplied pixels are
// unpremultiplied for the change and premultiplied again; alpha is kept.
#pragma once
#include "PixOp.h"

class PixOpDim : public PixOp {
public:
    PixOp* copy() const override;
    // False when the pixels cannot be loaded, or (reported) for bits per sample
    // other than 8 and 16.
    bool apply_in_place(QORPixmap* pixmap) override;
};
