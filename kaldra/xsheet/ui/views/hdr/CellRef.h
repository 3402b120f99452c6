// A place on the exposure sheet found under a point: the sub-column view, the
// cell view at the frame (may be null) and the frame.
#pragma once

class KeyCellView;
class SubColumnView;

struct CellRef {
    SubColumnView* view = nullptr;
    KeyCellView* cell = nullptr;
    int frame = 0;
};
