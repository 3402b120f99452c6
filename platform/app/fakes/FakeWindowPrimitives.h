// A platform window for tests: state kept in fields, calls counted.
#pragma once
#include <vector>

#include "WindowPrimitives.h"

// Models a window as a few flags, a title and a rectangle, with counters for raising, bringing to
// the front and setting the title. Visible and minimised are separate flags: minimising does not
// hide the window, and hiding it does not restore it.
class FakeWindowPrimitives : public WindowPrimitives {
public:
    bool visible = false, minimised = false, enabled = true;
    int raises = 0, fronts = 0, title_sets = 0;
    std::string text;
    WindowRect rect;

    void show_no_activate() override { visible = true; }
    // Shows the window as well, but a minimised one stays minimised, unlike in bring_to_front.
    void raise_no_activate() override { visible = true; ++raises; }
    void hide() override { visible = false; }
    void enable(bool on) override { enabled = on; }
    void bring_to_front() override { minimised = false; visible = true; ++fronts; }
    void minimise() override { minimised = true; }
    void show_normal() override { minimised = false; visible = true; }
    bool is_visible() const override { return visible; }
    bool is_minimised() const override { return minimised; }
    // Counts every call, even one that sets the same title again.
    void set_title(const std::string& t) override { text = t; ++title_sets; }
    std::string title() const override { return text; }
    WindowRect placement() const override { return rect; }
    void move_to(int x, int y) override { rect.x = x; rect.y = y; }
    void set_placement(const WindowRect& r) override { rect = r; }
    // A window of no platform.
    QWidget* native_window() const override { return nullptr; }
};
