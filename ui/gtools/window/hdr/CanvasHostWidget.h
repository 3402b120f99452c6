// The widget that shows a window canvas: resizes reach the canvas, system
// exposes damage it, finished rectangles are copied into a front image that
// paints only blit (so a paint asked for by the canvas never redraws it), and
// pointer input reaches it with device y running upwards from the bottom.
// As a panel's canvas control it makes and owns the canvas it shows.
#pragma once
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <memory>

#include "CanvasScreen.h"
#include "PanelControls.h"

class WindowGraphicCanvas;

// Makes the glyph canvas of a canvas control that is not graphic. The glyph
// library lies above this one and installs it; without it such a control has
// no canvas.
using GlyphCanvasMaker = WindowGraphicCanvas* (*)();
GlyphCanvasMaker& glyph_canvas_maker();

// Registers "GraphicCanvasHWND" with the widget factory once per run; later
// calls answer the first result.
bool register_canvas_window_class();

class CanvasHostWidget : public QWidget, public CanvasScreen, public PanelCanvasControl {
public:
    explicit CanvasHostWidget(QWidget* parent = nullptr);
    ~CanvasHostWidget() override;

    // Gives this widget to the canvas as its window; null detaches. A canvas
    // this widget made stays owned by it, unshown, until the next make_canvas.
    void set_graphic_canvas(WindowGraphicCanvas* canvas);
    WindowGraphicCanvas* graphic_canvas() const { return canvas_; }

    // Makes, owns and shows a new canvas attached to the window, which makes
    // its painter delegate (the OpenGL one when opengl is set).
    void make_canvas(bool graphic, bool opengl, QORWindow* window) override;
    // The canvas shown, made here or given.
    GraphicCanvas* canvas() const override;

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
    std::unique_ptr<WindowGraphicCanvas> made_;
    QImage front_;
    QRegion requested_;
    int exposes_ = 0;
};
