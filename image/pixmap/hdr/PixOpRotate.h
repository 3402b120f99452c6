// Turns a pixmap by quarter turns into a new pixmap of the same type; the
// registration nodes and the separable filters turn images with it.
#pragma once
#include <cstdint>

#include "PixOp.h"

class PixOpRotate : public PixOp {
public:
    // Only the two lowest bits of the count matter: 1 turns so that output
    // (x, y) is source (w - 1 - y, x), 3 turns back, 2 is a half turn.
    explicit PixOpRotate(int quarter_turns) : quarter_turns_(quarter_turns) {}

    PixOp* copy() const override;
    // The turned pixmap, or null: pixels that cannot be loaded, depths other
    // than 8 and 16 bits (reported), or no memory for the result. An odd count
    // exchanges width and height, inverts the aspect, sets the dpi to
    // dpi / aspect and moves the origin by m = (w / dpi' - h / (dpi' x aspect')) / 2
    // to (x + m, y - m); an even count keeps the geometry.
    QORPixmap* apply(QORPixmap* pixmap) override;

    int quarter_turns() const { return quarter_turns_; }

private:
    int32_t quarter_turns_ = 0;
};
