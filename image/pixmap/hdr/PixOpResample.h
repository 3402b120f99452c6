// Maps any quadrilateral of a source pixmap onto a new pixmap of a given size
// with bilinear interpolation: the effect nodes, the colour windows and the
// scene renderer scale and warp images with it. Every sample, alpha included,
// is interpolated alike, which is exact for premultiplied colour.
#pragma once
#include <cstdint>

class QORPixmap;
class Vector2;

class PixOpResample {
public:
    PixOpResample(int width, int height) : width_(width), height_(height) {}

    // Corners in the source's pixel units, y counted upward from the bottom
    // edge: a lands on the first pixel of the output's row 0, b on its last, c
    // on the first pixel of the last row and d on the last. Neighbours outside
    // the source count as 0, so the output fades to transparent black there.
    // A new pixmap (the source's type, default geometry) owned by the caller;
    // null when the source cannot be loaded, for depths other than 8 and 16 bits
    // (reported), for a negative size, or when memory runs out.
    QORPixmap* apply(QORPixmap* source, const Vector2& a, const Vector2& b, const Vector2& c,
                     const Vector2& d) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
};
