// What toolkit windows ask of the application that holds them: the current
// and active windows, the list of open windows, the drag flag, the main
// frame's status bar and whether there is a frame at all.
#pragma once

class QORWindow;
class StatusPanes;

class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void set_current_window(QORWindow* w) = 0;
    virtual QORWindow* current_window() const = 0;
    virtual void set_active_window(QORWindow* w) = 0;
    virtual QORWindow* active_window() const = 0;
    virtual void add_window(QORWindow* w) = 0;
    virtual void remove_window(QORWindow* w) = 0;
    // A mouse button went down on a canvas and has not come up.
    virtual bool in_drag() const = 0;
    // Canvases set it on a press and clear it on the release.
    virtual void set_in_drag(bool) {}
    // The main frame's status bar; null before the frame exists.
    virtual StatusPanes* main_status() const = 0;
};

// The application, once it exists; null before.
WindowHost*& window_host();
