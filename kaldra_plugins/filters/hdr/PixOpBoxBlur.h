// A horizontal box blur of every row of a rectangle of a pixmap, used by the
// directional blurs. The rectangle is in source pixels, y up from the bottom
// row, and may reach beyond the source, whose outside counts as zero while the
// divisor stays the full window, so the blur fades out at the edges.
#pragma once
#include "IntRect.h"
#include "PixOp.h"

class PixOpBoxBlur : public PixOp {
public:
    PixOpBoxBlur(double radius, const IntRect& rect) : radius_(radius), rect_(rect) {}
    PixOpBoxBlur(const PixOpBoxBlur&) = default;
    PixOp* copy() const override;
    // A new pixmap of the rectangle's size with the source's layout; null when
    // the source has no pixels, is neither 8 nor 16 bits deep, or the
    // rectangle is empty.
    QORPixmap* apply(QORPixmap* pixmap) override;

    // The half window: the radius rounded half away from zero, 0 when negative
    // or not a number.
    static int half_window(double radius);

private:
    double radius_;
    IntRect rect_;
};
