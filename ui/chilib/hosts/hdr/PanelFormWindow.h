// The panel window: an MDI child frame whose one form view holds the panel's
// controls. The form keeps them in place on resizing, the frame cannot shrink
// below the panel's size, and closing asks every client first.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

#include "PanelHostWindow.h"

class ControlResizer;
class QMdiArea;
class QMdiSubWindow;
class QtWindowPrimitives;

// The widget that parents a panel's controls and applies its resizer.
class PanelFormView : public QWidget {
public:
    explicit PanelFormView(QWidget* parent = nullptr) : QWidget(parent) {}
    void set_resizer(ControlResizer* resizer);
    ControlResizer* resizer() const { return resizer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ControlResizer* resizer_ = nullptr;
};

class PanelFormWindow : public PanelHostWindow {
public:
    static constexpr const char* kDefaultTitle = "Please Oh please give me a proper name";
    // A hidden 100 by 100 MDI child of the area (or a top-level frame without one).
    explicit PanelFormWindow(QMdiArea* area = nullptr);
    ~PanelFormWindow() override;

    void panel_attached(PanelPeer* peer) override;
    void detach_panel(PanelClient* client, bool keep_window) override;
    void* host_wnd() const override { return form_; }
    GraphicCanvas* canvas() const override { return nullptr; }

    QMdiSubWindow* frame() const { return frame_; }
    PanelFormView* form_view() const { return form_; }
    // Grows the frame to at least its minimum size, keeping its place.
    void fit();
    // Asks every client; when all agree, detaches them and closes the frame.
    bool close();

protected:
    std::unique_ptr<PanelRealiser> make_realiser() override;
    void join_window_layouts() override;
    void leave_window_layouts() override;

private:
    class Frame;
    bool close_allowed();
    void detach_all();
    QPointer<QMdiSubWindow> frame_;
    PanelFormView* form_ = nullptr;
    std::unique_ptr<QtWindowPrimitives> platform_;
};

// A new panel window in the area.
PanelFormWindow* make_panel_window(QMdiArea* area = nullptr);
