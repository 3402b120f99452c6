// Window primitives on a QWidget: an MDI child (a QMdiSubWindow, placed in its
// area's viewport coordinates) or a top-level window.
#pragma once
#include "WindowPrimitives.h"

class QWidget;

class QtWindowPrimitives : public WindowPrimitives {
public:
    explicit QtWindowPrimitives(QWidget* widget) : widget_(widget) {}
    QWidget* widget() const { return widget_; }

    void show_no_activate() override;
    void raise_no_activate() override;
    void hide() override;
    void enable(bool on) override;
    void bring_to_front() override;
    void minimise() override;
    void show_normal() override;
    bool is_visible() const override;
    bool is_minimised() const override;
    void set_title(const std::string& title) override;
    std::string title() const override;
    WindowRect placement() const override;
    void move_to(int x, int y) override;
    void set_placement(const WindowRect& r) override;
    QWidget* native_window() const override { return widget_; }

private:
    QWidget* widget_;
};
