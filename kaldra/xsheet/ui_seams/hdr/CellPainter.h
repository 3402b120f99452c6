// What a cell view draws with: filled rectangles in sheet-window pixels. The
// exposure-sheet window hands in its own; tests record the calls.
#pragma once

class QORColour;

// A cell's rectangle: minimum (x0, y0), maximum (x1, y1).
struct CellRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class CellPainter {
public:
    virtual ~CellPainter() = default;
    virtual void fill_rect(int x, int y, int width, int height, const QORColour& colour) = 0;
};
