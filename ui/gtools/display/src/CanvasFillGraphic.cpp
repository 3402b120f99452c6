/*
 * Sizes canvas-wide graphics and paints two of them, an image on black and a plain colour. The
 * hook that runs when a graphic joins a display list sets its bounds from the canvas, and later
 * draws reach the painter through that same canvas. Without a canvas or painter, nothing is drawn.
 */
#include "CanvasFillGraphic.h"

#include <algorithm>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "QORPixmap.h"

void CanvasFillGraphic::attached() {
    GraphicCanvas* c = inq_canvas();
    if (!c) return;
    QORRectangle r = c->inq_device_rect();
    // Including a point can only grow the rectangle: (0,0)-(800,600) with a minimum of 1000 by 500
    // becomes (0,0)-(1000,600).
    r.include_point(Vector2(minimum_width_, minimum_height_));
    bounds() = r;
}

ImageDisplayGraphic::~ImageDisplayGraphic() { delete image_; }

void ImageDisplayGraphic::draw(const QORRectangle&) {
    GraphicCanvas* c = inq_canvas();
    GraphicCanvasPainter* p = inq_painter();
    if (!c || !p) return;
    const QORRectangle device = c->inq_device_rect();
    p->set_grey(0.0);
    // The rectangle is in device coordinates: filled as such, so that the
    // black backdrop covers the surface whatever the view.
    p->device_fill_rectangle(device.min_x(), device.min_y(), device.width(), device.height());
    // An empty image would divide by zero below; the black backdrop is already painted.
    if (!image_ || image_->width() <= 0 || image_->height() <= 0) return;
    if (stretch_) {
        p->draw_image_in_rect(*image_, device, 0);
        return;
    }
    // The smaller ratio keeps the whole image visible: 400x200 on an 800x600 surface gives min(2,
    // 3) = 2, so 800x400 with 100 of black above and below.
    const double k = std::min(device.width() / image_->width(), device.height() / image_->height());
    QORRectangle fitted(Vector2(0.0, 0.0), image_->width() * k, image_->height() * k);
    fitted.centre_on(device.centre());
    p->draw_image_in_rect(*image_, fitted, 0);
}

void CanvasColourStyle::draw(const QORRectangle& r) {
    if (GraphicCanvasPainter* p = inq_painter()) {
        p->set_colour(colour_);
        p->fill_rectangle(r.min_x(), r.min_y(), r.width(), r.height());
    }
}
