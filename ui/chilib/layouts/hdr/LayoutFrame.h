// What the layout manager asks of the main frame: its outer rectangle on the
// screen, the size of the area in which child windows are placed, whether it
// is maximised, placing it, and the stacking order of its child windows.
#pragma once
#include <vector>

#include "WindowPrimitives.h"

class LayoutFrame {
public:
    virtual ~LayoutFrame() = default;
    virtual WindowRect window_rect() const = 0;
    virtual int client_width() const = 0;
    virtual int client_height() const = 0;
    virtual bool is_maximised() const = 0;
    virtual void show_maximised() = 0;
    virtual void show_normal_at(const WindowRect& r) = 0;
    // Of the given child windows, the visible ones, the topmost first.
    virtual std::vector<const WindowPrimitives*> stacking_order(
        const std::vector<const WindowPrimitives*>& children) const = 0;
};
