// The OpenGL delegate of a window canvas: owns the canvas's GL surface, sets
// up a projection of one unit per device pixel, presents finished frames,
// and gives transient drawing an overlay (over the presented frame, or on
// the emulated front buffer after a present).
#pragma once
#include <memory>

#include "GLCanvasSurface.h"
#include "GraphicCanvasDelegate.h"

class GraphicCanvasGDIPainter_WIN32;
class GraphicCanvasOpenGLPainter_WIN32;
class WindowGraphicCanvas;

class GraphicCanvasOpenGLDelegate_WIN32 : public GraphicCanvasDelegate {
public:
    // Creates the context at once; without one, drawing does nothing.
    GraphicCanvasOpenGLDelegate_WIN32(WindowGraphicCanvas* canvas, bool back_buffer_overlay);
    ~GraphicCanvasOpenGLDelegate_WIN32() override;

    void resized() override;
    bool is_ready() override { return make_current(); }
    void show_rect(const QORRectangle&) override {}
    void set_drawing(bool on, const BoundRect* area) override;
    void clear() override;
    void before_show(const QORRectangle& r) override;
    GraphicCanvasPainter* inq_painter(bool printing) override;
    QPainter* inq_dc() override { return nullptr; }

    // Ends front-buffer drawing and makes the context current; false without one.
    bool make_current();
    bool create_context();
    // Shading, projection, blending and a white clear, once the context exists.
    void set_up_context();

    bool has_context() const { return surface_ != nullptr; }
    bool has_overlay() const { return overlay_; }
    bool back_buffer_overlay() const { return back_buffer_overlay_; }
    bool drawing_on_front_buffer() const { return drawing_on_front_; }
    GLCanvasSurface* surface() const { return surface_.get(); }

private:
    WindowGraphicCanvas* window_canvas_;
    std::unique_ptr<GraphicCanvasOpenGLPainter_WIN32> painter_;
    std::unique_ptr<GraphicCanvasGDIPainter_WIN32> printing_painter_;
    std::unique_ptr<GLCanvasSurface> surface_;
    bool back_buffer_overlay_;
    // Transient drawing over the presented frame (in place of a layer plane).
    bool overlay_ = false;
    bool drawing_on_front_ = false;
    bool set_up_pending_ = false;
};

// The maker the delegate choice calls: the OpenGL delegate, or when no
// context can be made the raster delegate, with one line on standard error.
GraphicCanvasDelegate* make_opengl_canvas_delegate(WindowGraphicCanvas* canvas, bool back_buffer_overlay);
// Lets canvases that ask for OpenGL have it; once per run.
void register_opengl_canvas_delegate();
