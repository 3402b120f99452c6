// The widget that shows a window canvas: resizes reach the canvas, system
// exposes damage it, finished rectangles are copied into a front image that
// paints only blit (so a paint asked for by the canvas never redraws it), and
// pointer input reaches it with device y running upwards from the bottom.
#pragma once
#include <QImage>
#include <QRegion>
#include <QWidget>

#include "CanvasScreen.h"

class WindowGraphicCanvas;

// Registers "GraphicCanvasHWND" with the widget factory once per run; later
// calls answer the first result.
bool register_canvas_window_class();

class CanvasHostWidget : public QWidget, public CanvasScreen {
public:
    explicit CanvasHostWidget(QWidget* parent = nullptr);
    ~CanvasHostWidget() override;

    // Gives this widget to the canvas as its window; null detaches.
    void set_graphic_canvas(WindowGraphicCanvas* canvas);
    WindowGraphicCanvas* graphic_canvas() const { return canvas_; }

    void present(const QImage& surface, const QRect& window_rect) override;
    const QImage& front() const { return front_; }
    // How often a paint damaged the canvas.
    int exposes() const { return exposes_; }
    // The host that a form's canvas control is (as the panel peer gives it),
    // or null for any other widget and for null.
    static CanvasHostWidget* of(QWidget* control);
    // The one host whose pointer leave is watched, program-wide.
    static CanvasHostWidget* tracked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    // The right button shows the canvas controller's toolbar at the pointer.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void pointer(QMouseEvent* e, int kind, int clicks);
    // Whether the canvas took the key.
    bool key(QKeyEvent* e);

    WindowGraphicCanvas* canvas_ = nullptr;
    QImage front_;
    QRegion requested_;
    int exposes_ = 0;
};
