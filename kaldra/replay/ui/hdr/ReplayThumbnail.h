// The replay's thumbnail: a display graphic that holds the last frame shown
// and draws it as large as the canvas allows, its shape kept, centred. The
// canvas's display list owns it.
#pragma once
#include <memory>

#include "DisplayGraphic.h"

class QORPixmap;

class ReplayThumbnail : public DisplayGraphic {
public:
    ReplayThumbnail();
    ~ReplayThumbnail() override;

    // Takes the frame and queues a repaint of the canvas.
    void set_pixmap(std::unique_ptr<QORPixmap> pixmap);
    QORPixmap* pixmap() const { return pixmap_.get(); }
    // Where the frame goes inside the world rectangle.
    QORRectangle placement(const QORRectangle& world) const;

    void draw(const QORRectangle& r) override;
    void attached() override {}
    // The frame's placement in the canvas's visible area.
    QORRectangle inq_bounds_rect() const override;
    BoundRect inq_bound_rect() const override { return BoundRect(inq_bounds_rect()); }

private:
    std::unique_ptr<QORPixmap> pixmap_;
};
