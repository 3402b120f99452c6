// Where a raster delegate puts finished pixels: the host widget's front
// image (which it then repaints), or a recording screen in tests.
#pragma once

class QImage;
class QRect;

class CanvasScreen {
public:
    virtual ~CanvasScreen() = default;
    // Copies the window rectangle (y down, client coordinates) of the
    // surface to the same place on the screen.
    virtual void present(const QImage& surface, const QRect& window_rect) = 0;
};
