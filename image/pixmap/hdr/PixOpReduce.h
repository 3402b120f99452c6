// Shrinks a pixmap by a power of two with a box filter: each level halves the
// width and the height, rounding up, and every sample (alpha included) is the
// truncated mean of its block. Used by the tile stores, the mip maps, the image
// readers and the "Reduce" image operation.
#pragma once
#include <cstdint>

#include "PixOp.h"

class PixOpReduce : public PixOp {
public:
    // A negative level counts as 0 (a plain copy).
    explicit PixOpReduce(int levels) : levels_(levels) {}

    PixOp* copy() const override;
    // The reduced pixmap (dpi divided by 2^levels, aspect kept, default origin),
    // or null: pixels that cannot be loaded, bits per sample other than 8 and 16
    // (reported), or no memory for the result.
    QORPixmap* apply(QORPixmap* pixmap) override;

    int levels() const { return levels_; }
    // Width or height after the given levels: (x + 1) / 2 that many times.
    static int reduced_size(int size, int levels);

private:
    int32_t levels_ = 0;
};
