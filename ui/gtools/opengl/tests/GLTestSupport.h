// Helpers of the OpenGL tests: renders of one drawing into 64 x 64
// off-screen bitmaps (OpenGL or raster), pixel reads in device coordinates
// (y up), ink counts and PNG output.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "GraphicCanvasPainter.h"
#include "OffScreenBitmap.h"
#include "OffscreenGL.h"
#include "QORPixmap.h"

#define SKIP_WITHOUT_OFFSCREEN_GL()                                                   \
    do {                                                                              \
        std::string why;                                                              \
        if (!mesa_offscreen_driver(&why)) GTEST_SKIP() << "no off-screen OpenGL: " << why; \
    } while (0)

using Drawing = std::function<void(GraphicCanvasPainter&)>;

// The drawing over a white bitmap, read back as the type.
inline std::unique_ptr<QORPixmap> render(bool opengl, const Drawing& draw, uint32_t type = QORPixmap::RGBA8,
                                         int size = 64) {
    OffScreenBitmap bitmap(size, size, 1.0, 0.0, 0.0, opengl);
    bitmap.make_current();
    GraphicCanvasPainter* p = bitmap.inq_painter();
    if (!p) return nullptr;
    p->set_colour(1, 1, 1);
    p->device_fill_rectangle(0, 0, size, size);
    draw(*p);
    p->flush();
    return std::unique_ptr<QORPixmap>(bitmap.read_back(type));
}

struct Rgb {
    int r, g, b;
};

// The pixel at device (x, y), y counted upwards from the bottom row.
inline Rgb device_pixel(const QORPixmap& p, int x, int y) {
    const unsigned char* at = p.row(p.height() - 1 - y) + x * int(p.samples_per_pixel());
    return {at[0], at[1], at[2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Pixels that are not white, within device rows [y0, y1) and columns [x0, x1).
inline int ink(const QORPixmap& p, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = p.width();
    if (y1 < 0) y1 = p.height();
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = device_pixel(p, x, y);
            n += (c.r + c.g + c.b) < 600;
        }
    return n;
}

inline QImage to_image(const QORPixmap& p) {
    QImage out(p.width(), p.height(), QImage::Format_RGBA8888);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const unsigned char* at = p.row(y) + x * int(p.samples_per_pixel());
            out.setPixel(x, y, qRgba(at[0], at[1], at[2], p.samples_per_pixel() == 4 ? at[3] : 255));
        }
    return out;
}
