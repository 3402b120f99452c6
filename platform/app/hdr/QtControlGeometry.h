// Control geometry on a QWidget and the child widgets registered by id.
#pragma once
#include <map>

#include "ControlGeometry.h"

// Ties integer ids to widgets, so that code written against ControlGeometry can work on a Qt
// window. An id has to be registered with add before it can be found in the map.
class QWidget;

class QtControlGeometry : public ControlGeometry {
public:
    explicit QtControlGeometry(QWidget* owner) : owner_(owner) {}
    // Adding an id a second time replaces the widget held under it.
    void add(int id, QWidget* control) { controls_[id] = control; }
    QWidget* control(int id) const;
    QWidget* owner() const { return owner_; }

    WindowRect window_rect() const override;
    int client_width() const override;
    int client_height() const override;
    bool control_screen_rect(int id, WindowRect& r) const override;
    bool control_rect(int id, WindowRect& r) const override;
    bool move_control(int id, const WindowRect& r) override;
    void outer_size(int width, int height, int& outer_width, int& outer_height) const override;

private:
    // Plain pointers, not owned: destroying this object deletes no widget.
    QWidget* owner_;
    std::map<int, QWidget*> controls_;
};
