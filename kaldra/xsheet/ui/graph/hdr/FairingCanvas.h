// The timing-curve editing canvas: shows a Fairing as points with handles,
// lets the user pick and drag a point or a handle, maps between curve and
// canvas coordinates through overridable operations, keeps a scroll and a
// content extent and hands the curve to an edit callback after each change.
#pragma once
#include <functional>

#include "Vector.h"
#include "WindowGraphicCanvas.h"

class CanvasHostWidget;
class Fairing;
class FairingCP;
class GraphicEvent;

class FairingCanvas : public WindowGraphicCanvas {
public:
    // The curve after an edit; finished is set once, at the end of a drag.
    using EditCallback = std::function<void(Fairing& curve, bool finished)>;
    enum Grab { kNone = 0, kPoint = 1, kInHandle = 2, kOutHandle = 3 };

    FairingCanvas();
    ~FairingCanvas() override;

    // The canvas holds the curve from now on; the previous one is not deleted.
    void set_curve(Fairing* curve);
    Fairing* current_curve() const { return curve_; }
    // The curve handed back to the caller, who deletes it.
    Fairing* take_curve();
    void set_edit_callback(EditCallback cb) { edit_ = std::move(cb); }
    // Binds the canvas to a host widget (null detaches).
    void attach_to_window(CanvasHostWidget* host);
    CanvasHostWidget* window_drawn_in() const { return inq_cwnd(); }

    virtual Vector2 canvas_to_curve(const Vector2& canvas);
    virtual Vector2 curve_to_canvas(const Vector2& curve) const;

    // Scroll offsets and content extent, in canvas units.
    double h_scroll() const { return h_scroll_; }
    double v_scroll() const { return v_scroll_; }
    void set_scroll(double h, double v);
    double content_width() const { return content_w_; }
    double content_height() const { return content_h_; }
    void set_content_extent(double w, double h);

    // Press, drag and release in canvas coordinates (also reached through
    // the pointer events); a press that grabs nothing answers false.
    virtual bool mouse_down(const Vector2& p);
    virtual void mouse_drag(const Vector2& p);
    virtual void mouse_up(const Vector2& p);
    bool dragging() const { return grab_ != kNone; }
    int grabbed_index() const { return grab_index_; }
    int grab_kind() const { return grab_; }
    // The point that a press at p would grab (-1 for none) and what of it.
    int pick(const Vector2& p, int& kind) const;

    void pointer_pressed(GraphicEvent& e) override;
    void pointer_dragged(GraphicEvent& e) override;
    void pointer_released(GraphicEvent& e) override;

    // Grab distance in canvas units.
    static constexpr double kPickRadius = 5.0;

protected:
    void edited(bool finished);

private:
    Fairing* curve_ = nullptr;
    EditCallback edit_;
    double h_scroll_ = 0.0, v_scroll_ = 0.0;
    double content_w_ = 1.0, content_h_ = 1.0;
    int grab_ = kNone;
    int grab_index_ = -1;
};
