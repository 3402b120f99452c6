/*
 * A nested main window inside the MDI frame gives the child its own status bar and dock area
 * around the central view. Attaching a panel measures its resizer and lends it to the bar, which
 * takes its height from it and applies it at each resize; detaching takes it back. Closing the
 * frame leaves this object usable, and the destructor deletes the frame if it still exists.
 */
#include "PanelCanvasWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "ControlResizer.h"
#include "GraphicCanvas.h"
#include "NoCloseBars.h"
#include "PanelClient.h"
#include "PanelControls.h"
#include "PanelLayout.h"
#include "QtLayoutRealiser.h"
#include "QtWindowPrimitives.h"
#include "WidgetClasses.h"
#include "WindowController.h"
#include "WindowLayoutManager.h"

void PanelBarView::set_resizer(ControlResizer* resizer) {
    resizer_ = resizer;
    // The size hint depends on the resizer, so the dock layout has to ask for it again.
    updateGeometry();
}

QSize PanelBarView::sizeHint() const {
    if (resizer_ == nullptr) return QWidget::sizeHint();
    return {resizer_->reference_width(), resizer_->reference_height()};
}

void PanelBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resizer_) resizer_->apply();
}

class PanelCanvasWindow::Frame : public QMdiSubWindow {
protected:
    // The window outlives closing: it is shown again later.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        hide();
    }
};

PanelCanvasWindow::PanelCanvasWindow(QMdiArea* area) {
    auto* frame = new Frame;
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setWindowTitle(kDefaultTitle);
    inner_ = new QMainWindow;
    // A main window is top-level by default; as a plain widget it can sit inside the frame.
    inner_->setWindowFlags(Qt::Widget);
    view_ = make_widget_of_class(QStringLiteral("GraphicCanvasHWND"), nullptr);
    if (view_ == nullptr) view_ = new QWidget;  // no canvas toolkit: an empty view
    if (auto* c = dynamic_cast<PanelCanvasControl*>(view_)) c->make_canvas(true, false, this);
    inner_->setCentralWidget(view_);
    auto* status = new QStatusBar;
    status->addPermanentWidget(new QLabel(QString()));  // the one indicator; its text is set elsewhere
    inner_->setStatusBar(status);
    bar_ = new NoCloseDialogBar(kBarTitle, inner_);
    bar_->setObjectName(QString::number(kBarId));
    bar_->setAllowedAreas(Qt::BottomDockWidgetArea);
    bar_->setFeatures(bar_->features() & ~QDockWidget::DockWidgetFloatable & ~QDockWidget::DockWidgetMovable);
    bar_view_ = new PanelBarView;
    bar_->setWidget(bar_view_);
    inner_->addDockWidget(Qt::BottomDockWidgetArea, bar_);
    frame->setWidget(inner_);
    if (area) area->addSubWindow(frame);
    frame->hide();
    frame_ = frame;
    platform_ = std::make_unique<QtWindowPrimitives>(frame);
    set_platform_window(platform_.get());
}

PanelCanvasWindow::~PanelCanvasWindow() {
    // The layouts are left and the clients detached while the frame still exists, since deleting
    // it takes the bar and its child widgets with it.
    forget_layout(*this);
    while (peer_count() > 0 && peer_at(0)->client() != nullptr) PanelHostWindow::detach_panel(peer_at(0)->client(), true);
    // The base class outlives platform_, so it must not keep a pointer to it.
    set_platform_window(nullptr);
    // The pointer is null if the area has already deleted the frame.
    delete frame_.data();
}

GraphicCanvas* PanelCanvasWindow::canvas() const {
    auto* c = dynamic_cast<PanelCanvasControl*>(view_);
    return c ? c->canvas() : nullptr;
}

QStatusBar* PanelCanvasWindow::status_bar() const { return inner_->statusBar(); }

std::unique_ptr<PanelRealiser> PanelCanvasWindow::make_realiser() {
    return std::make_unique<QtLayoutRealiser>(this, bar_view_);
}

void PanelCanvasWindow::panel_attached(PanelPeer* peer) {
    ControlResizer* r = peer->resizer();
    if (r == nullptr) return;
    const Vector2 size = peer->layout() ? peer->layout()->initial_size() : Vector2{0, 0};
    // A panel without a layout is measured with 0 by 0. Measuring comes before the reference
    // height is used for the bar.
    r->measure_with_size(static_cast<int>(size.x), static_cast<int>(size.y));
    bar_view_->set_resizer(r);
    bar_view_->setMinimumHeight(r->reference_height());
    bar_view_->resize(bar_view_->width(), r->reference_height());
}

void PanelCanvasWindow::detach_panel(PanelClient* client, bool keep_window) {
    // The bar is cleared only when the leaving client's resizer is the one it uses, and before the
    // base class detaches the panel, so a later resize cannot apply it.
    if (client && client->peer() && client->peer()->resizer() == bar_view_->resizer()) {
        bar_view_->set_resizer(nullptr);
        bar_view_->setMinimumHeight(0);
    }
    PanelHostWindow::detach_panel(client, keep_window);
}

void PanelCanvasWindow::join_window_layouts() {
    // A title set earlier is kept; only the default gives way to the layout name.
    if (title() == QORString(kDefaultTitle)) set_title(layout_name());
    restore_layout(*this);
}

void PanelCanvasWindow::leave_window_layouts() { forget_layout(*this); }

PanelCanvasWindow* make_canvas_window(const QORString& window_name, const QORString& layout_name,
                                      PanelClient* client, QMdiArea* area) {
    auto* w = new PanelCanvasWindow(area);
    w->attach_panel(window_name, layout_name, client);
    GraphicCanvas* canvas = w->canvas();
    // Passes null when the view is a plain widget, so the client must accept that.
    if (client) client->canvas_attached(canvas);
    // The canvas's own controller (or its window's) becomes the window's.
    if (auto* controller = canvas ? dynamic_cast<WindowController*>(canvas->inq_event_handler()) : nullptr) {
        w->set_controller(controller);
        controller->set_window(w);
    }
    return w;
}
