// Builds a matte from the difference of two images: pixels that differ more
// than the upper threshold become transparent, those differing less than the
// lower one keep the first image, and those between fade linearly. Thresholds
// are in 8-bit units at both depths.
#pragma once
#include <cstdint>

class QORPixmap;

class PixOpDifferenceMatte {
public:
    // Each threshold is held to 0..255.
    PixOpDifferenceMatte(int lower, int upper);

    // Writes every pixel of the output (2 or 4 samples of 8 or 16 bits) from
    // the first and second images of its depth, which must cover it: 3 or 4
    // samples for a 4-sample output, 1 or 2 for a 2-sample one. False, the
    // output unchanged, when an image cannot be loaded, the layouts or sizes do
    // not fit, or the lower threshold is not below the upper.
    bool apply(QORPixmap* output, QORPixmap* first, QORPixmap* second) const;

    int lower() const { return lower_; }
    int upper() const { return upper_; }

private:
    int32_t lower_ = 0;
    int32_t upper_ = 0;
};
