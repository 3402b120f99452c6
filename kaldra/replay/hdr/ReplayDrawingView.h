// What the replay needs of a scene's drawing window: its visible area in
// world units, its view at a frame, the depth its render settings use, and
// listeners told when the view or that depth changes.
#pragma once
#include "Matrix.h"
#include "Rectangle.h"

class DrawingViewListener {
public:
    virtual ~DrawingViewListener() = default;
    virtual void view_changed() = 0;
    virtual void bits_per_sample_changed(int bits) = 0;
};

class ReplayDrawingView {
public:
    virtual ~ReplayDrawingView() = default;
    virtual QORRectangle visible_area() const = 0;
    // World to window units at full frame f.
    virtual Matrix44 view_transform(int full_frame) const = 0;
    virtual int bits_per_sample() const = 0;
    virtual void add_listener(DrawingViewListener* listener) = 0;
    virtual void remove_listener(DrawingViewListener* listener) = 0;
};
