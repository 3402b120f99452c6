// Keys a premultiplied RGBA pixmap against a colour: pixels near the key turn
// transparent, a soft band around them keeps part of its alpha and loses the
// key colour's spill in proportion, pixels far from it are untouched.
#pragma once
#include "QORColour.h"

class ProgressMonitor;
class QORPixmap;

class PixOpChromaKey {
public:
    // Pixels at a distance of tolerance or more are untouched; nearer than
    // tolerance x threshold they become transparent black.
    PixOpChromaKey(const QORColour& key, double tolerance, double threshold)
        : key_(key), tolerance_(tolerance), inner_(tolerance * threshold) {}

    // In place, row by row, polling cancel before each row. Four samples of 8
    // or 16 bits only; any other layout is reported and left alone.
    void apply(QORPixmap* pixmap, ProgressMonitor* cancel) const;

    double tolerance() const { return tolerance_; }
    double inner() const { return inner_; }

private:
    // opaque_squares: for 8 bits, each channel's squared distance from the key
    // by value (256 per channel), used for opaque pixels; null for 16 bits.
    // near_lo, near_hi: for 8 bits, the range of each channel's values outside
    // which an opaque pixel is far whatever its other channels (alpha 255 to
    // 255), or null to test each pixel alone.
    template <class T>
    void key_row(T* p, int width, double full, const double* opaque_squares, const unsigned char* near_lo,
                 const unsigned char* near_hi) const;

    QORColour key_;
    double tolerance_;
    double inner_;
};
