// The raster painter of off-screen bitmaps: the window canvases' raster
// painter in the bitmap's transform, with centred text, font heights and
// mipmaps left out.
#pragma once
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "OffScreenMappedPainter.h"

class OffScreenBitmapPainter_PBC : public OffScreenMappedPainter<GraphicCanvasGDIPainter_WIN32> {
public:
    using OffScreenMappedPainter<GraphicCanvasGDIPainter_WIN32>::OffScreenMappedPainter;
    using GraphicCanvasGDIPainter_WIN32::string_show_centred;

    void string_show_centred(const Vector2& p, const char* text) override;
    double inq_font_height() override;
    void s_draw_mipmap();
};
