// Renders one output pixmap through a warp map: each output pixel centre is
// mapped into the source, then sampled by nearest pixel or area-filtered from
// the source's mipmap over the map's local stretch.
#pragma once
#include "Rectangle.h"

class ProgressMonitor;
class QORPixmap;
class WarpMap;

class WarpRenderer {
public:
    // area: the output's rectangle in source-pixel units (y up); width and
    // height: the output's size, at least 1 each.
    WarpRenderer(const WarpMap& map, const QORRectangle& area, int width, int height, bool filtered,
                 double oversampling);

    // A new pixmap (the caller's) of the source's layout; null when the
    // progress object stops it or the pixmap cannot be made.
    QORPixmap* render(QORPixmap& source, ProgressMonitor* progress) const;

private:
    const WarpMap* map_;
    QORRectangle area_;
    int width_;
    int height_;
    bool filtered_;
    double oversampling_;
};
