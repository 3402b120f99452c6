// Marks the column types' cell views share: the sample diamond, the hold
// mark of an exposed frame, the row part left of a strip, and the blank
// runs around a key that each type fills with marks of its own.
#pragma once
#include <functional>

#include "QORColour.h"
#include "Rectangle.h"

class GraphicCanvasPainter;
class KeyExposureView;
class SubColumnView;

// The rectangle, moved by the offset when given, shrunk by 3: a diamond
// through its edges' midpoints, filled or stroked in the colour.
void draw_sample_marker(GraphicCanvasPainter& p, const QORRectangle& r, const QORColour& colour, const Vector2* offset,
                        bool filled);

// A vertical line through the middle of the rectangle in the key colour of
// the view (print greys when its key row is scrolled off); with an end flag
// it stops 2 units above the bottom in a bar (end of the sheet) or an arrow.
void draw_hold_line(GraphicCanvasPainter& p, const KeyExposureView& view, const QORRectangle& r, bool ends_run,
                    bool ends_sheet);

// The left `width` units of the rectangle, and the rest.
QORRectangle left_part(const QORRectangle& r, double width);
QORRectangle right_part(const QORRectangle& r, double width);

// The key's blank runs from the first frame shown on: before the first key
// and after the exposure up to the next key (or the sheet's last frame).
void for_each_blank_run(const KeyExposureView& view, const std::function<void(int first, int last)>& visit);

// A grey 0.8 line down the view's frame rows, `x` from its left edge.
void draw_strip_separator(GraphicCanvasPainter& p, SubColumnView& view, double x, const Vector2* offset);
