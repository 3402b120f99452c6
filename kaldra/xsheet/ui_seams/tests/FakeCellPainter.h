// A painter that records the rectangles it is asked to fill.
#pragma once
#include <vector>

#include "CellPainter.h"
#include "QORColour.h"

struct FakeCellPainter : CellPainter {
    struct Fill {
        int x, y, w, h;
    };
    void fill_rect(int x, int y, int w, int h, const QORColour&) override { fills.push_back({x, y, w, h}); }
    std::vector<Fill> fills;
};
