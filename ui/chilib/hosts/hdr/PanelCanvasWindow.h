// The canvas window: an MDI child frame with a canvas view and a status bar,
// and a bar docked at its bottom, "Drawing Window controls", that holds the
// panel's controls. Closing only hides it; destroying it leaves the window
// layouts.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

#include "PanelHostWindow.h"

class ControlResizer;
class NoCloseDialogBar;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QtWindowPrimitives;

// The bar's contents: parents the controls and applies the resizer; its
// height is the panel's reference height.
class PanelBarView : public QWidget {
public:
    explicit PanelBarView(QWidget* parent = nullptr) : QWidget(parent) {}
    void set_resizer(ControlResizer* resizer);
    ControlResizer* resizer() const { return resizer_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ControlResizer* resizer_ = nullptr;
};

class PanelCanvasWindow : public PanelHostWindow {
public:
    static constexpr const char* kDefaultTitle = "Canvas Window which should have had its name set";
    static constexpr const char* kBarTitle = "Drawing Window controls";
    static constexpr int kBarId = 140;
    explicit PanelCanvasWindow(QMdiArea* area = nullptr);
    ~PanelCanvasWindow() override;

    void panel_attached(PanelPeer* peer) override;
    void detach_panel(PanelClient* client, bool keep_window) override;
    void* host_wnd() const override { return bar_view_; }
    // The canvas of the view when the canvas toolkit made it, else null.
    GraphicCanvas* canvas() const override;

    QMdiSubWindow* frame() const { return frame_; }
    QWidget* canvas_view() const { return view_; }
    QStatusBar* status_bar() const;
    NoCloseDialogBar* control_bar() const { return bar_; }
    PanelBarView* bar_view() const { return bar_view_; }

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override;
    void join_window_layouts() override;
    void leave_window_layouts() override;

private:
    class Frame;
    QPointer<QMdiSubWindow> frame_;
    QMainWindow* inner_ = nullptr;
    QWidget* view_ = nullptr;
    NoCloseDialogBar* bar_ = nullptr;
    PanelBarView* bar_view_ = nullptr;
    std::unique_ptr<QtWindowPrimitives> platform_;
};

// A new canvas window with the client's panel attached; the client is handed
// the window's canvas, and the canvas's window controller becomes the window's.
PanelCanvasWindow* make_canvas_window(const QORString& window_name, const QORString& layout_name,
                                      PanelClient* client, QMdiArea* area = nullptr);
