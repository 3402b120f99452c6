// Shared drawers of small point markers centred on a world point, chosen by a
// marker type number; made once and kept for the run.
#pragma once
#include "Vector.h"

class GraphicCanvas;

class DisplayMarker {
public:
    virtual ~DisplayMarker() = default;
    // In world units: 5 pixels.
    virtual double inq_size(const GraphicCanvas& canvas) const;
    virtual void draw(GraphicCanvas& canvas, const Vector2& p) const = 0;
};

class SymbolDisplayMarker : public DisplayMarker {
public:
    explicit SymbolDisplayMarker(char letter) : letter_(letter) {}
    void draw(GraphicCanvas& canvas, const Vector2& p) const override;
    char letter() const { return letter_; }

private:
    char letter_;
};

class BoxDisplayMarker : public DisplayMarker {
public:
    void draw(GraphicCanvas& canvas, const Vector2& p) const override;
};

class FilledBoxDisplayMarker : public DisplayMarker {
public:
    void draw(GraphicCanvas& canvas, const Vector2& p) const override;
};

// Every unknown type gives the filled box.
const DisplayMarker& display_marker_for_type(int type);
