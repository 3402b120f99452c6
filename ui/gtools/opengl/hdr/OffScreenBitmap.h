// A drawing surface of a given pixel size that belongs to no window: its
// own view transform (canvas = (world - origin) x scale), and a delegate on
// an off-screen OpenGL context or on a raster image, read back as pixmaps.
#pragma once
#include <cstdint>
#include <memory>

#include "OffScreenBitmapDelg_PBC.h"
#include "Rectangle.h"

class OffScreenBitmap {
public:
    OffScreenBitmap(int width, int height, double scale, double origin_x, double origin_y, bool uses_opengl);
    OffScreenBitmap(const OffScreenBitmap&) = delete;
    OffScreenBitmap& operator=(const OffScreenBitmap&) = delete;
    virtual ~OffScreenBitmap();

    void make_current();
    // Null without a delegate.
    QORPixmap* read_back(uint32_t type);

    // The setting "UseBufferedOpenGL" (default true), read once per run.
    static bool use_buffered_opengl();
    // Reads the setting again at the next question.
    static void reset_use_buffered_opengl();

    void canvas_to_world(double& x, double& y) const;
    void world_to_canvas(double& x, double& y) const;
    QORRectangle inq_world_rect() const;
    double inq_scale() const { return scale_; }

    int width() const { return width_; }
    int height() const { return height_; }
    bool uses_opengl() const { return uses_opengl_; }
    OffScreenBitmapDelg_PBC* delegate() const { return delegate_.get(); }
    // The delegate's painter, or null.
    GraphicCanvasPainter* inq_painter();

private:
    int width_, height_;
    double scale_, origin_x_, origin_y_;
    bool uses_opengl_;
    std::unique_ptr<OffScreenBitmapDelg_PBC> delegate_;
};

// The OpenGL delegate when asked for and buffered OpenGL is on (without
// alpha, marked generic, when a format with alpha cannot be had), else the
// raster delegate; null when neither surface can be made.
OffScreenBitmapDelg_PBC* make_offscreen_delegate(int width, int height, bool uses_opengl);
