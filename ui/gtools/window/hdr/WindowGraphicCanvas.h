// The graphic canvas that draws into a window on the screen: the window and
// its owner, the client rectangle, the drawing needs of the window as flags,
// and the delegate that owns the drawing surface and hands out the painter.
#pragma once
#include <memory>

#include "GraphicCanvas.h"
#include "GraphicCanvasDelegate.h"

class CanvasHostWidget;

class WindowGraphicCanvas : public GraphicCanvas {
public:
    WindowGraphicCanvas();
    ~WindowGraphicCanvas() override;

    void set_drawing(bool on, const BoundRect* area) override;
    void clear_overlay() override;
    void before_show(const QORRectangle& r) override;
    GraphicCanvasPainter* inq_painter() const override;
    void set_canvas_size(const Vector2& size) override;
    QORRectangle inq_device_rect() const override { return device_rect_; }
    QORWindow* inq_window() const override { return owner_; }
    bool is_ready() const override;
    void show_rect(const QORRectangle& world) override;
    void set_use_overlay(bool on) override;
    QORRectangle inq_device_size_rect() const override;
    void set_device_rect(const QORRectangle& r) override;
    // The delegate's painter draws on the print context (a QPainter) meanwhile.
    void begin_printing(void* context) override;
    void end_printing() override;
    // On the host widget; without one, on the owner's window.
    void show_cursor(const QORCursor* cursor) override;

    virtual void update_device_size();
    virtual void hook() {}
    // Binds the canvas to the owner and makes its delegate.
    virtual void attach(QORWindow* owner);
    // A null window deletes the delegate.
    virtual void set_window(CanvasHostWidget* window);
    virtual CanvasHostWidget* inq_cwnd() const { return window_; }
    virtual void flag_on(int) {}
    virtual void flag_off(int) {}
    virtual bool is_flag_on(int) const { return true; }
    virtual double inq_device_width() const { return device_rect_.width(); }
    virtual double inq_device_height() const { return device_rect_.height(); }
    virtual QORRectangle& call_device_size_rect(QORRectangle& out) const;
    virtual Vector2 snap_to_pixel(const Vector2& p) const;

    // The delegate option bits (see choose_canvas_delegate) by which the next
    // attachment chooses the delegate.
    int inq_flags() const { return flags_; }
    void set_delegate_flags(int flags) { flags_ = flags; }
    QPainter* inq_dc() const { return delegate_ ? delegate_->inq_dc() : nullptr; }
    GraphicCanvasDelegate* inq_delegate() const { return delegate_.get(); }
    // Replaces the delegate (taken over).
    void set_delegate(GraphicCanvasDelegate* d) { delegate_.reset(d); }

private:
    QORRectangle device_rect_{Vector2(0, 0), Vector2(1, 1)};
    QORRectangle client_rect_{Vector2(0, 0), Vector2(1, 1)};
    QORWindow* owner_ = nullptr;
    CanvasHostWidget* window_ = nullptr;
    mutable std::unique_ptr<GraphicCanvasDelegate> delegate_;
    int flags_ = 9;
};
