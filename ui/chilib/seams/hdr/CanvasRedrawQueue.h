// The canvas redraw queue (the canvas piece implements it): canvases damaged
// during an update are repainted together when the registry's late list is
// walked, last of every update.
#pragma once
#include "QORObject.h"

class CanvasRedrawQueue : public QORObject {
public:
    // Repaints every queued canvas.
    virtual void flush() = 0;
    void update() override { flush(); }
};

// A queue for tests: counts the flushes.
class FakeCanvasRedrawQueue : public CanvasRedrawQueue {
public:
    int flushes = 0;
    void flush() override { ++flushes; }
};
