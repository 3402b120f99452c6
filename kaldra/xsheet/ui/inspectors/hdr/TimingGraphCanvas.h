// The timing-curve graph of the "Timing" page: edits the curve it is given
// in place (the key selection's common curve) and calls its change callback
// after each edit. This stand-in draws the curve with its handles and lets
// them be dragged; the curve editor's own canvas takes its place later
// through the same operations.
#pragma once
#include <functional>
#include <memory>

class Fairing;
class QWidget;

class TimingGraphCanvas {
public:
    // Preset codes of the curve editor.
    enum Preset { kLinear = 1, kSlowIn = 2, kSlowOut = 3, kSlowOutSlowIn = 4, kSlowOutToLinear = 5,
                  kLinearToSlowIn = 6, kSlowOutFlatSlowIn = 7, kOscillatePanel = 13, kEasePanel = 14 };

    TimingGraphCanvas();
    virtual ~TimingGraphCanvas();
    TimingGraphCanvas(const TimingGraphCanvas&) = delete;
    TimingGraphCanvas& operator=(const TimingGraphCanvas&) = delete;

    // The curve edited, not owned; null for none.
    virtual void set_curve(Fairing* curve);
    Fairing* curve() const { return curve_; }
    void set_change_callback(std::function<void()> callback) { changed_ = std::move(callback); }
    // The window the canvas draws in (the page's control 3151); null for none.
    virtual void set_window(QWidget* window);
    QWidget* window() const;
    virtual void layout();
    virtual void update();

    // Each edits the curve and reports the change; nothing without a curve.
    // Codes 13 and 14 open the oscillate and ease panels; other codes do nothing.
    virtual void preset(int code);
    virtual void open_ease_panel();
    virtual void open_oscillate_panel();
    virtual void flip();
    virtual void copy();
    virtual void paste();
    // Moves the control point (kind 0) or its incoming (1) or outgoing (2)
    // handle to the point in the unit square, as a drag does.
    void drag(int index, int kind, double x, double y);

    int panels_opened() const { return panels_opened_; }
    bool has_copy() const { return copied_ != nullptr; }

private:
    class View;
    void move(int index, int kind, double x, double y);
    void report();

    Fairing* curve_ = nullptr;
    std::unique_ptr<Fairing> copied_;
    std::function<void()> changed_;
    View* view_ = nullptr;  // owned by its window
    int panels_opened_ = 0;
};
