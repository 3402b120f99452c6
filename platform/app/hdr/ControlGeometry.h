// What control resizers ask of the window whose controls they keep in place:
// its outer rectangle, its client size, each control's rectangle by id (in
// screen or in the owner's client coordinates), moving a control, and the
// outer size of a window with a given client size (its border).
#pragma once
#include "WindowPrimitives.h"

class ControlGeometry {
public:
    virtual ~ControlGeometry() = default;
    // The owner's outer rectangle in screen coordinates.
    virtual WindowRect window_rect() const = 0;
    virtual int client_width() const = 0;
    virtual int client_height() const = 0;
    // False, r untouched, when the owner has no control of that id.
    virtual bool control_screen_rect(int id, WindowRect& r) const = 0;
    virtual bool control_rect(int id, WindowRect& r) const = 0;
    // Moves and sizes the control, repainting it; false when there is none.
    virtual bool move_control(int id, const WindowRect& r) = 0;
    // The outer size of this window were its client area width by height.
    virtual void outer_size(int width, int height, int& outer_width, int& outer_height) const = 0;
};
