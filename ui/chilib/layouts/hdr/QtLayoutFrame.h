// The layout manager's view of the Qt main frame: the MDI area's viewport is
// the client area, and its sub-windows give the stacking order.
#pragma once
#include "LayoutFrame.h"

class QORFrameWin;

class QtLayoutFrame : public LayoutFrame {
public:
    explicit QtLayoutFrame(QORFrameWin* frame) : frame_(frame) {}
    WindowRect window_rect() const override;
    int client_width() const override;
    int client_height() const override;
    bool is_maximised() const override;
    void show_maximised() override;
    void show_normal_at(const WindowRect& r) override;
    std::vector<const WindowPrimitives*> stacking_order(
        const std::vector<const WindowPrimitives*>& children) const override;

private:
    QORFrameWin* frame_;
};
