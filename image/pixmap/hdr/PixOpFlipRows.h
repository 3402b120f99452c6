// Turns a pixmap upside down by reversing the order of its rows (for images
// stored bottom-up); works on every pixmap type.
#pragma once
#include "PixOp.h"

class PixOpFlipRows : public PixOp {
public:
    PixOp* copy() const override;
    // False when the pixels cannot be loaded or memory runs out.
    bool apply_in_place(QORPixmap* pixmap) override;
};
