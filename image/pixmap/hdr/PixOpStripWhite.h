// Makes pure white transparent: the paper of scanned drawings. RGB pixmaps gain
// an alpha channel first; grey pixmaps are left as they are.
#pragma once
#include "PixOp.h"

class PixOpStripWhite : public PixOp {
public:
    PixOp* copy() const override;
    // Every RGBA pixel whose samples are all at full scale becomes transparent
    // black. False when the pixels cannot be loaded or alpha cannot be added, or
    // (reported) for bits per sample other than 8 and 16.
    bool apply_in_place(QORPixmap* pixmap) override;
};
