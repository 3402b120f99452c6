/*
 * Draws a window canvas through an OpenGL surface and emulates overlays on it. The constructor
 * asks for the surface, but the GL state is set up at the first make_current that succeeds, which
 * may be later. Drawing goes through the painter, whose batched shapes are flushed before the
 * surface is presented or an overlay begins or ends. When no surface can be had, the factory at
 * the end hands out a raster delegate instead.
 */
#include "GraphicCanvasOpenGLDelegate_WIN32.h"

#include <iostream>

#include "CanvasDelegateChoice.h"
#include "CanvasHostWidget.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "GraphicCanvasOpenGLPainter_WIN32.h"
#include "WindowGraphicCanvas.h"

GraphicCanvasOpenGLDelegate_WIN32::GraphicCanvasOpenGLDelegate_WIN32(WindowGraphicCanvas* canvas,
                                                                     bool back_buffer_overlay)
    : GraphicCanvasDelegate(canvas), window_canvas_(canvas), back_buffer_overlay_(back_buffer_overlay) {
    create_context();
}

GraphicCanvasOpenGLDelegate_WIN32::~GraphicCanvasOpenGLDelegate_WIN32() {
    // The painter's display lists and tessellator go before the context.
    if (surface_) surface_->make_current();
    painter_.reset();
    surface_.reset();
}

// Flags 34 (32 + 2) ask for a double buffer and 32 depth bits; flags 4 alone ask for neither and
// turn on the emulated overlay, unless the back buffer overlay is in use. True means that a
// surface exists, not that its context is ready.
bool GraphicCanvasOpenGLDelegate_WIN32::create_context() {
    const int flags = window_canvas_ ? window_canvas_->inq_flags() : 0;
    GLSurfaceRequest request;
    request.double_buffer = back_buffer_overlay_ || (flags & 2);
    request.depth_bits = (flags & 32) ? 32 : 0;
    QWidget* host = window_canvas_ ? window_canvas_->inq_cwnd() : nullptr;
    surface_ = gl_canvas_surface_maker() ? gl_canvas_surface_maker()(host, request) : nullptr;
    if (!surface_ || !surface_->valid()) {
        surface_.reset();
        return false;
    }
    // No display has overlay planes here: an overlay asked for is emulated.
    overlay_ = (flags & 4) && !back_buffer_overlay_;
    // A window's context may come only when it is first shown.
    set_up_pending_ = true;
    make_current();
    return true;
}

void GraphicCanvasOpenGLDelegate_WIN32::set_up_context() {
    // Cleared first, so that a make_current reached from the calls below does not start the set-up
    // again.
    set_up_pending_ = false;
    const GLFunctions& gl = *surface_->gl();
    gl.ShadeModel(GL_FLAT);
    gl.Disable(GL_CULL_FACE);
    resized();
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.ClearColor(1, 1, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    if (window_canvas_) window_canvas_->damage();
}

bool GraphicCanvasOpenGLDelegate_WIN32::make_current() {
    drawing_on_front_ = false;
    if (!surface_ || !surface_->make_current()) return false;
    if (set_up_pending_) set_up_context();
    return true;
}

void GraphicCanvasOpenGLDelegate_WIN32::resized() {
    if (!surface_ || !surface_->ready() || !surface_->make_current() || !canvas()) return;
    const QORRectangle size = canvas()->inq_device_size_rect();
    const double w = size.width(), h = size.height();
    const GLFunctions& gl = *surface_->gl();
    gl.Viewport(0, 0, GLsizei(w), GLsizei(h));
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // For w = 100 the range is -0.5 to 100.5: x = 0 falls at pixel position 0.495 and x = 100 at
    // 99.5, so both edges lie inside the viewport.
    gl.Ortho(-0.5, w + 0.5, -0.5, h + 0.5, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
}

void GraphicCanvasOpenGLDelegate_WIN32::set_drawing(bool on, const BoundRect*) {
    if (!surface_) return;
    if (painter_) painter_->flush();
    if (back_buffer_overlay_) {
        if (on) {
            // Stays set after the drawing ends, until the next make_current, so that before_show
            // does not present the back buffer over what was drawn.
            drawing_on_front_ = true;
            surface_->present();
            surface_->begin_overlay();
        } else {
            surface_->end_overlay();
        }
    } else if (overlay_) {
        if (on) surface_->begin_overlay();
        else surface_->end_overlay();
    }
}

void GraphicCanvasOpenGLDelegate_WIN32::clear() {
    // The emulated overlay is cleared by going back to the presented frame.
    if (!overlay_ || back_buffer_overlay_) return;
    set_drawing(true, nullptr);
    set_drawing(false, nullptr);
}

// The rectangle is only tested for being empty; it does not limit what is presented.
void GraphicCanvasOpenGLDelegate_WIN32::before_show(const QORRectangle& r) {
    if (!surface_ || r.width() <= 0 || r.height() <= 0 || drawing_on_front_) return;
    if (painter_) painter_->flush();
    surface_->present();
}

GraphicCanvasPainter* GraphicCanvasOpenGLDelegate_WIN32::inq_painter(bool printing) {
    if (printing) {
        if (!printing_painter_) printing_painter_ = std::make_unique<GraphicCanvasGDIPainter_WIN32>(canvas());
        return printing_painter_.get();
    }
    if (!painter_) painter_ = std::make_unique<GraphicCanvasOpenGLPainter_WIN32>(canvas());
    // Given anew at each request; with null functions the painter still follows paths but draws
    // nothing.
    painter_->set_gl(surface_ ? surface_->gl() : nullptr);
    return painter_.get();
}

// The caller owns the delegate returned, of either kind.
GraphicCanvasDelegate* make_opengl_canvas_delegate(WindowGraphicCanvas* canvas, bool back_buffer_overlay) {
    auto made = std::make_unique<GraphicCanvasOpenGLDelegate_WIN32>(canvas, back_buffer_overlay);
    if (made->has_context()) return made.release();
    std::cerr << "OpenGL context could not be made: canvas \"" << (canvas ? canvas->name().c_str() : "")
              << "\" draws with the raster painter.\n";
    return new GraphicCanvasGDIDelegate_WIN32(canvas, canvas ? canvas->inq_cwnd() : nullptr);
}

void register_opengl_canvas_delegate() { opengl_delegate_maker() = &make_opengl_canvas_delegate; }
