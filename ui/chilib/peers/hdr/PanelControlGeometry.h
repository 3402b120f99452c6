// The geometry of one panel's controls inside the widget that parents them,
// for its resizer: controls found by id in a table indexed from the first id
// (panel ids run consecutively), read and moved in the parent's coordinates.
#pragma once
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ControlGeometry.h"

class PanelControlGeometry : public ControlGeometry {
public:
    explicit PanelControlGeometry(QWidget* owner) : owner_(owner) {}
    // A later control under the same id takes its place.
    void add(int id, QWidget* control);
    // Null for an id with no control, or whose control is gone.
    QWidget* control(int id) const;
    QWidget* owner() const { return owner_; }
    void clear() { base_ = 0, controls_.clear(); }

    WindowRect window_rect() const override;
    int client_width() const override { return owner_->width(); }
    int client_height() const override { return owner_->height(); }
    bool control_screen_rect(int id, WindowRect& r) const override;
    bool control_rect(int id, WindowRect& r) const override;
    bool move_control(int id, const WindowRect& r) override;
    void outer_size(int width, int height, int& outer_width, int& outer_height) const override;

private:
    QWidget* owner_;
    int base_ = 0;
    std::vector<QPointer<QWidget>> controls_;  // controls_[id - base_]
};
