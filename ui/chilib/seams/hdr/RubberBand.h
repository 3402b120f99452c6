// The rubber band of select tools (the canvas toolkit draws it): started at a
// press, stretched by drags, read as a rectangle at release.
#pragma once
#include "Vector.h"

class RubberBand {
public:
    virtual ~RubberBand() = default;
    virtual void start(const Vector2& at) = 0;
    virtual void stretch(const Vector2& to) = 0;
    // Minimum and maximum corners.
    virtual void rectangle(Vector2& min, Vector2& max) const = 0;
};

// A rubber band for tests: the corners of the press and the last drag.
class FakeRubberBand : public RubberBand {
public:
    Vector2 a, b;
    void start(const Vector2& at) override { a = b = at; }
    void stretch(const Vector2& to) override { b = to; }
    void rectangle(Vector2& min, Vector2& max) const override {
        min = Vector2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
        max = Vector2(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y);
    }
};
