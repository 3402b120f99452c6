// The drawing of a key's timing curve into the rows of its exposure: one
// mark per frame, placed across the area by the curve's value there.
#pragma once
#include "Rectangle.h"

class Fairing;
class GraphicCanvasPainter;

// Frames from `start` on, one row of `row_height` each from the area's top;
// every `sampling`-th frame (of `step`) holds a drawing.
void draw_timing_curve(GraphicCanvasPainter& p, const Fairing& curve, const QORRectangle& area, double row_height,
                       int start, int step, int sampling);
