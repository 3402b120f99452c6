// The toolkit window that shows a graphic canvas (the canvas piece makes the
// real ones).
#pragma once
#include "QORWindow.h"

class GraphicCanvas;

class GraphicWindow : public QORWindow {
public:
    virtual GraphicCanvas* canvas() const = 0;
};
