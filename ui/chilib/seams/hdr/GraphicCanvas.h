// What the toolkit asks of a graphic canvas (the canvas piece implements it):
// the controller that receives its events.
#pragma once

class WindowController;

class GraphicCanvas {
public:
    virtual ~GraphicCanvas() = default;
    // Its own controller when set, else that of its window, else null.
    virtual WindowController* controller() const = 0;
};

// A canvas for tests: the controller is set by the test.
class FakeGraphicCanvas : public GraphicCanvas {
public:
    WindowController* own = nullptr;
    WindowController* controller() const override { return own; }
};
