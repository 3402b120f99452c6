// What a toolkit window asks of the platform window that shows it: showing
// without activating, raising, hiding, minimising, restoring, the title, the
// placement in the main frame's client coordinates, and the window itself as
// the platform knows it.
#pragma once
#include <string>

class QWidget;

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

class WindowPrimitives {
public:
    virtual ~WindowPrimitives() = default;
    virtual void show_no_activate() = 0;
    // Shown, on top of its siblings, not activated; neither moved nor sized.
    virtual void raise_no_activate() = 0;
    virtual void hide() = 0;
    virtual void enable(bool on) = 0;
    // Restored when minimised, shown, on top, activated.
    virtual void bring_to_front() = 0;
    virtual void minimise() = 0;
    virtual void show_normal() = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_minimised() const = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual std::string title() const = 0;
    // The outer rectangle in the frame's client coordinates (screen
    // coordinates for a top-level window).
    virtual WindowRect placement() const = 0;
    virtual void move_to(int x, int y) = 0;
    virtual void set_placement(const WindowRect& r) = 0;
    // The platform's own window (its handle: a widget on Qt), for the code
    // that hands it to the platform, as a cursor does when it is set on it;
    // portable code only compares it. Null for a window with none.
    virtual QWidget* native_window() const = 0;
};
