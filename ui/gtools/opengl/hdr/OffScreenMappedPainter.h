// A painter of an off-screen bitmap: the painter Base with the mapping
// operations taken from the bitmap's own transform.
#pragma once
#include "OffScreenBitmap.h"

class GraphicCanvas;

template <typename Base>
class OffScreenMappedPainter : public Base {
public:
    // The canvas, when given, stands for the bitmap in the base's own calls.
    OffScreenMappedPainter(GraphicCanvas* canvas, OffScreenBitmap& bitmap) : Base(canvas), bitmap_(bitmap) {}

    void canvas_to_world(double& x, double& y) override { bitmap_.canvas_to_world(x, y); }
    void world_to_canvas(double& x, double& y) override { bitmap_.world_to_canvas(x, y); }
    double inq_scale() override { return bitmap_.inq_scale(); }
    QORRectangle inq_world_rect() override { return bitmap_.inq_world_rect(); }

private:
    OffScreenBitmap& bitmap_;
};
