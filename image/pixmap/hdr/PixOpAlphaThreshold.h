// Makes a pixmap's coverage hard: pixels whose alpha reaches a level become
// opaque (their colour unpremultiplied), all others transparent black.
#pragma once
#include "PixOp.h"

class PixOpAlphaThreshold : public PixOp {
public:
    // The level is a fraction of full alpha.
    explicit PixOpAlphaThreshold(double level) : level_(level) {}

    PixOp* copy() const override;
    // The threshold is round(level x M), at least 1 and at most M. False without
    // alpha (silently), when the pixels cannot be loaded, or (reported) for bits
    // per sample other than 8 and 16.
    bool apply_in_place(QORPixmap* pixmap) override;

    double level() const { return level_; }
    // The threshold for channel maximum M.
    int threshold(int M) const;

private:
    double level_;
};
