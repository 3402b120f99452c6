// The OpenGL delegate of an off-screen bitmap: a context drawing into memory,
// read back row by row into pixmaps of RGB or RGBA, 8 or 16 bits, with the
// alpha rebuilt from the depth buffer where the renderer keeps none.
#pragma once
#include <memory>

#include "OffScreenBitmapDelg_PBC.h"
#include "OffscreenGL.h"

class GraphicCanvasOpenGLPainter_WIN32;

class OffScreenBitmapOpenGLDelg_PBC : public OffScreenBitmapDelg_PBC {
public:
    // Uses the driver of offscreen_gl_driver().
    OffScreenBitmapOpenGLDelg_PBC(int width, int height, bool with_alpha);
    ~OffScreenBitmapOpenGLDelg_PBC() override;

    bool make_current() override;
    // An OpenGL painter in the bitmap's transform, made once.
    GraphicCanvasPainter* inq_painter(OffScreenBitmap& bitmap) override;
    QORPixmap* read_back(uint32_t type) override;
    bool is_valid() const override { return context_valid_; }
    // The renderer does not keep alpha: read-back rebuilds it.
    void mark_generic() { generic_renderer_ = true; }
    bool is_generic() const { return generic_renderer_; }

    // Treats every renderer as one that keeps no alpha (tests only).
    static bool& force_generic_renderer();
    const OffscreenGLContext* context() const { return context_.get(); }

private:
    bool context_valid_ = false;
    bool generic_renderer_ = false;
    std::unique_ptr<OffscreenGLContext> context_;
    std::unique_ptr<GraphicCanvasOpenGLPainter_WIN32> painter_;
};
