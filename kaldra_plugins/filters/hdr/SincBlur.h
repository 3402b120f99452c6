// A separable blur with sinc-weighted 16-bit fixed-point taps, producing any
// rectangle of a source pixmap (pixels outside the source count as zero).
// Rectangles are in source pixels, y up from the bottom row. Keeps only the
// horizontally filtered rows that later output rows still need.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "IntRect.h"

class ProgressMonitor;
class QORPixmap;

class SincBlur {
public:
    // The source is not owned, nor changed: its samples (premultiplied where
    // there is alpha, as every scene image) are blurred as they are.
    SincBlur(QORPixmap* source, double radius_x, double radius_y, const IntRect& rect);
    SincBlur(const SincBlur&) = delete;
    SincBlur& operator=(const SincBlur&) = delete;
    ~SincBlur();

    // The blurred rectangle, now the caller's; rows not reached when the
    // progress object cancels stay zero. Null when the source has no pixels
    // or the result could not be made.
    QORPixmap* run(ProgressMonitor* cancel);

    // The taps for a radius: 2 floor(r) + 1 of them, summing to 32768.
    static std::vector<uint16_t> kernel(double radius);

private:
    template <typename T>
    QORPixmap* run_typed(ProgressMonitor* cancel);

    QORPixmap* source_;
    std::unique_ptr<QORPixmap> result_;
    IntRect rect_;
    std::vector<uint16_t> kernel_x_;
    std::vector<uint16_t> kernel_y_;
};
