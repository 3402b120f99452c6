// The view that shows a graphic canvas inside a frame: the canvas's host
// widget with a horizontal and a vertical scroll bar whose moves are
// reported as fractions of their range.
#pragma once
#include <QWidget>
#include <functional>

class CanvasHostWidget;
class QScrollBar;
class WindowGraphicCanvas;

class MFCGraphicCanvasView : public QWidget {
public:
    static constexpr int kRange = 1000;
    explicit MFCGraphicCanvasView(QWidget* parent = nullptr);
    ~MFCGraphicCanvasView() override;

    void set_graphic_canvas(WindowGraphicCanvas* canvas);
    CanvasHostWidget* host() const { return host_; }
    QScrollBar* bar(bool horizontal) const { return horizontal ? h_bar_ : v_bar_; }
    // Thumb size and position as fractions (0..1), without reporting a move.
    void set_bar(bool horizontal, double visible, double position);
    // Told (horizontal, fraction) when the user moves a bar.
    void set_scroll_handler(std::function<void(bool, double)> handler) { handler_ = std::move(handler); }

private:
    CanvasHostWidget* host_;
    QScrollBar* h_bar_;
    QScrollBar* v_bar_;
    std::function<void(bool, double)> handler_;
    bool setting_ = false;
};
