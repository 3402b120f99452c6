// The command state of a window family's toolbar, as a controller tells it
// about checked and enabled buttons (the toolbar module implements it).
#pragma once

class WindowController;

class ToolbarPeer {
public:
    virtual ~ToolbarPeer() = default;
    // By tool or action id.
    virtual void set_checked(int id, bool checked) = 0;
    virtual void set_enabled(int id, bool enabled) = 0;
    // The controller became active or inactive, enabled or disabled.
    virtual void set_active(bool active) = 0;
    // Shows the button states the controller keeps.
    virtual void show_states(const WindowController& controller) = 0;
    // Shows the bar floating at the screen point (a visible docked bar stays
    // where it is); false when it cannot be shown.
    virtual bool pop_up_at(int, int) { return false; }
};
