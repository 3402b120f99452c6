// The raster delegate of an off-screen bitmap: a 32-bit image of the
// bitmap's size drawn by the raster painter, read back as RGBA 8 bits.
#pragma once
#include <memory>

#include "OffScreenBitmapDelg_PBC.h"

class GraphicCanvasGDIDelegate_WIN32;
class OffScreenBitmapPainter_PBC;
class OffScreenSurfaceCanvas;

class OffScreenBitmapGDIDelg_PBC : public OffScreenBitmapDelg_PBC {
public:
    OffScreenBitmapGDIDelg_PBC(int width, int height);
    ~OffScreenBitmapGDIDelg_PBC() override;

    bool make_current() override;
    // Made on first request.
    GraphicCanvasPainter* inq_painter(OffScreenBitmap& bitmap) override;
    QORPixmap* read_back(uint32_t type) override;
    bool is_valid() const override { return valid_; }

private:
    std::unique_ptr<OffScreenSurfaceCanvas> canvas_;
    std::unique_ptr<GraphicCanvasGDIDelegate_WIN32> surface_;
    std::unique_ptr<OffScreenBitmapPainter_PBC> painter_;
    bool valid_ = false;
};
