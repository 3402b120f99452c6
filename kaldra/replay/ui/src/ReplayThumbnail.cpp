/*
 * Shows the latest replay frame centred on its canvas, as large as fits with its shape kept. A new
 * pixmap damages the canvas, and the later repaint draws it. Drawing and the reported bounds both
 * go through placement, so they agree on the area.
 */
#include "ReplayThumbnail.h"

#include <algorithm>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "QORPixmap.h"

ReplayThumbnail::ReplayThumbnail() = default;
ReplayThumbnail::~ReplayThumbnail() = default;

void ReplayThumbnail::set_pixmap(std::unique_ptr<QORPixmap> pixmap) {
    pixmap_ = std::move(pixmap);
    if (inq_canvas() != nullptr) inq_canvas()->damage();
}

QORRectangle ReplayThumbnail::placement(const QORRectangle& world) const {
    if (pixmap_ == nullptr || pixmap_->width() <= 0 || pixmap_->height() <= 0) return QORRectangle();
    // The smaller ratio lets both sides fit: 400 x 100 in a 400 x 300 world gives min(1, 3) = 1,
    // leaving 100 units above and below.
    const double scale = std::min(world.width() / pixmap_->width(), world.height() / pixmap_->height());
    const double w = pixmap_->width() * scale, h = pixmap_->height() * scale;
    const Vector2 low(world.inq_min().x + (world.width() - w) / 2, world.inq_min().y + (world.height() - h) / 2);
    return QORRectangle(low, Vector2(low.x + w, low.y + h));
}

QORRectangle ReplayThumbnail::inq_bounds_rect() const {
    return inq_canvas() != nullptr ? placement(inq_canvas()->inq_world_rect()) : QORRectangle();
}

void ReplayThumbnail::draw(const QORRectangle&) {
    GraphicCanvasPainter* painter = inq_painter();
    if (painter == nullptr || pixmap_ == nullptr || inq_canvas() == nullptr) return;
    const QORRectangle at = placement(inq_canvas()->inq_world_rect());
    if (at.width() <= 0 || at.height() <= 0) return;
    painter->draw_image_in_world_rect(*pixmap_, at, 0);
}
