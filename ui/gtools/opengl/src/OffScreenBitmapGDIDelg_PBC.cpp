/*
 * Gives an off-screen bitmap a raster surface by using the window canvases' raster delegate with a
 * canvas that has no window. The constructor makes the image and fills it white, the painter made
 * at the first request draws into it, and read_back copies the result out. When the image could
 * not be made, requests give null or false.
 */
#include "OffScreenBitmapGDIDelg_PBC.h"

#include <QImage>
#include <cstring>
#include <iostream>

#include "GraphicCanvas.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "OffScreenBitmap.h"
#include "OffScreenBitmapPainter_PBC.h"
#include "QORPixmap.h"

// The canvas the raster surface is made for: the bitmap's size, no window.
class OffScreenSurfaceCanvas : public GraphicCanvas {
public:
    OffScreenSurfaceCanvas(int w, int h) : size_(Vector2(0, 0), Vector2(w, h)) {}
    QORRectangle inq_device_rect() const override { return size_; }
    QORWindow* inq_window() const override { return nullptr; }
    bool is_ready() const override { return true; }
    void show_rect(const QORRectangle&) override {}
    void set_use_overlay(bool) override {}
    QORRectangle inq_device_size_rect() const override { return size_; }
    void set_device_rect(const QORRectangle&) override {}

private:
    QORRectangle size_;
};

OffScreenBitmapGDIDelg_PBC::OffScreenBitmapGDIDelg_PBC(int width, int height)
    : OffScreenBitmapDelg_PBC(width, height),
      canvas_(std::make_unique<OffScreenSurfaceCanvas>(width, height)),
      surface_(std::make_unique<GraphicCanvasGDIDelegate_WIN32>(canvas_.get(), nullptr, QImage::Format_RGB32)) {
    // The size is tested first, so create_surfaces is not called for a side below 1 or above
    // 16384.
    valid_ = width > 0 && height > 0 && width <= 16384 && height <= 16384 && surface_->create_surfaces() &&
             !surface_->back().isNull();
    if (valid_) {
        surface_->back().fill(Qt::white);
        std::cerr << "Depth is " << surface_->back().depth() << "\n";
    }
}

OffScreenBitmapGDIDelg_PBC::~OffScreenBitmapGDIDelg_PBC() {
    // The painter points to the surface and the canvas, and the surface to the canvas, so they go
    // in that order; canvas_ goes last, as a member.
    painter_.reset();
    surface_.reset();
}

bool OffScreenBitmapGDIDelg_PBC::make_current() { return valid_ && surface_->is_ready(); }

GraphicCanvasPainter* OffScreenBitmapGDIDelg_PBC::inq_painter(OffScreenBitmap& bitmap) {
    if (!valid_) return nullptr;
    if (!painter_) {
        // Gives the canvas the bitmap's origin and scale, so that base painter calls that go to
        // the canvas agree with it. Done once: later requests return the same painter whichever
        // bitmap is passed.
        canvas_->set_view(bitmap.inq_world_rect().min_x(), bitmap.inq_world_rect().min_y(), bitmap.inq_scale(), false);
        painter_ = std::make_unique<OffScreenBitmapPainter_PBC>(canvas_.get(), bitmap);
        painter_->set_delegate(surface_.get());
    }
    return painter_.get();
}

QORPixmap* OffScreenBitmapGDIDelg_PBC::read_back(uint32_t) {
    if (!valid_) return nullptr;
    surface_->release_dc();
    surface_->unlock();
    const QImage& back = surface_->back();
    auto out = std::make_unique<QORPixmap>(width(), height(), uint32_t(QORPixmap::RGBA8));
    if (!out->data()) return nullptr;
    if (back.depth() != 32 && back.depth() != 24) {
        // Grey 0.5, opaque.
        for (int y = 0; y < height(); ++y) {
            unsigned char* row = out->row(y);
            for (int x = 0; x < width(); ++x) {
                std::memset(row + x * 4, 128, 3);
                row[x * 4 + 3] = 255;
            }
        }
        return out.release();
    }
    // The image's rows already run top-down.
    const QImage rgba = back.convertToFormat(QImage::Format_RGBA8888);
    // Copied row by row, since the two images may pad their rows differently; 100 pixels are 400
    // bytes. RGB32 keeps no alpha, so its pixels come out opaque.
    for (int y = 0; y < height(); ++y) std::memcpy(out->row(y), rgba.constScanLine(y), std::size_t(width()) * 4);
    return out.release();
}
