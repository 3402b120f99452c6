// The OpenGL surface of a window canvas: a context drawing the next frame,
// a present that keeps the finished frame and shows it, and an emulated
// overlay (transient drawing over a copy of the finished frame, gone when
// the next frame starts). Canvas code sees only this interface.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLFunctions.h"

class QWidget;

struct GLSurfaceRequest {
    bool double_buffer = true;
    int depth_bits = 0;
};

class GLCanvasSurface {
public:
    virtual ~GLCanvasSurface() = default;
    // False when no context could be made: nothing may then call GL.
    virtual bool valid() const = 0;
    // True once the context exists (a window surface makes it when first shown).
    virtual bool ready() const { return valid(); }
    // Makes the context current on the frame being drawn (a frame holding
    // transient drawing gets the finished frame back first); false without one.
    virtual bool make_current() = 0;
    // The context's entry points (resolved once ready); null while invalid.
    virtual const GLFunctions* gl() const = 0;
    // Keeps what was drawn as the finished frame and shows it.
    virtual void present() = 0;
    // Transient drawing starts over a copy of the finished frame, and is
    // shown when it ends.
    virtual void begin_overlay() = 0;
    virtual void end_overlay() = 0;
    // What the screen shows, top row first, 4 bytes RGBA per pixel.
    virtual std::vector<unsigned char> shown(int& width, int& height) = 0;
    // The renderer's name, for reports.
    virtual std::string renderer() const = 0;
};

// Makes the surface for a canvas shown in the host widget; tests replace it.
using GLCanvasSurfaceMaker = std::function<std::unique_ptr<GLCanvasSurface>(QWidget* host, const GLSurfaceRequest&)>;
GLCanvasSurfaceMaker& gl_canvas_surface_maker();

// The finished frame kept in memory, restored by drawing it back.
class GLFrameKeeper {
public:
    void keep(const GLFunctions& gl, int width, int height);
    void restore(const GLFunctions& gl) const;
    bool empty() const { return pixels_.empty(); }
    int width() const { return w_; }
    int height() const { return h_; }
    // Top row first.
    std::vector<unsigned char> top_down() const;

private:
    std::vector<unsigned char> pixels_;
    int w_ = 0, h_ = 0;
};
