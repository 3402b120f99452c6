// Softens the stair steps of flat-colour artwork: a pixel where exactly two
// colours meet in one of a few corner or diagonal patterns of its eight
// neighbours moves a little towards the other colour. Border pixels and
// pixels touching three or more colours are left alone.
#pragma once
#include <cstdint>

#include "PixOp.h"

class PixOpEdgeBlend : public PixOp {
public:
    PixOp* copy() const override;
    // 8-bit RGBA only, else "Program error - unsupported image type." and false.
    bool apply_in_place(QORPixmap* pixmap) override;

    // The class of a neighbour pattern (bit 7 up-left ... bit 0 down-right, 1
    // where the neighbour equals the centre): 0 none, 1 a light blend (weight
    // 512 of 4096), 2 a stronger one (1024).
    static int pattern_class(uint8_t pattern);
};
