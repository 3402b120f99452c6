// The platform surface behind an off-screen bitmap: made current for
// drawing, a painter to draw with, and read back into a new pixmap.
#pragma once
#include <cstdint>

class GraphicCanvasPainter;
class OffScreenBitmap;
class QORPixmap;

class OffScreenBitmapDelg_PBC {
public:
    OffScreenBitmapDelg_PBC(int width, int height) : width_(width), height_(height) {}
    OffScreenBitmapDelg_PBC(const OffScreenBitmapDelg_PBC&) = delete;
    OffScreenBitmapDelg_PBC& operator=(const OffScreenBitmapDelg_PBC&) = delete;

    virtual bool make_current() = 0;
    // Owned by the delegate; null when it has none.
    virtual GraphicCanvasPainter* inq_painter(OffScreenBitmap& bitmap) = 0;
    // A new pixmap of the surface's contents, top row first, owned by the caller.
    virtual QORPixmap* read_back(uint32_t type) = 0;
    virtual bool is_valid() const = 0;
    virtual ~OffScreenBitmapDelg_PBC() = default;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
};
