/*
 * Carries out window operations on one widget, which may be a top-level window or a child such as
 * an MDI subwindow. Placements are outer rectangles: what placement() returns can be given back to
 * set_placement(), which converts for a top-level window's frame.
 */
#include "QtWindowPrimitives.h"

#include <QWidget>

// A QMdiSubWindow's geometry is already relative to its area's viewport, the
// frame's client area; a top-level window's frame geometry is on the screen.

void QtWindowPrimitives::show_no_activate() {
    const bool saved = widget_->testAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    widget_->show();
    // The old value is put back so that a later plain show() activates, or not, as it did before.
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, saved);
}

void QtWindowPrimitives::raise_no_activate() {
    show_no_activate();
    widget_->raise();
}

void QtWindowPrimitives::hide() { widget_->hide(); }
void QtWindowPrimitives::enable(bool on) { widget_->setEnabled(on); }

void QtWindowPrimitives::bring_to_front() {
    // show() alone would leave a minimised window minimised, so it is restored first.
    if (widget_->isMinimized()) widget_->showNormal();
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
}

void QtWindowPrimitives::minimise() { widget_->showMinimized(); }
void QtWindowPrimitives::show_normal() { widget_->showNormal(); }
bool QtWindowPrimitives::is_visible() const { return widget_->isVisible(); }
bool QtWindowPrimitives::is_minimised() const { return widget_->isMinimized(); }

void QtWindowPrimitives::set_title(const std::string& title) {
    widget_->setWindowTitle(QString::fromStdString(title));
}

std::string QtWindowPrimitives::title() const { return widget_->windowTitle().toStdString(); }

WindowRect QtWindowPrimitives::placement() const {
    const QRect r = widget_->isWindow() ? widget_->frameGeometry() : widget_->geometry();
    return WindowRect{r.x(), r.y(), r.width(), r.height()};
}

// For a top-level window Qt's move() places the frame's corner, which matches the x and y of
// placement().
void QtWindowPrimitives::move_to(int x, int y) { widget_->move(x, y); }

void QtWindowPrimitives::set_placement(const WindowRect& r) {
    if (widget_->isWindow()) {
        // Outer rectangle in, client geometry out: take off the frame's margins.
        const QRect frame = widget_->frameGeometry(), inner = widget_->geometry();
        const int l = inner.x() - frame.x(), t = inner.y() - frame.y();
        const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
        // With a frame of 208 by 130 around a client area of 200 by 100 that starts 4 right and 26
        // down, a request for (10, 20, 200, 100) sets the client area to (14, 46, 192, 70).
        widget_->setGeometry(r.x + l, r.y + t, r.width - dw, r.height - dh);
    } else {
        widget_->setGeometry(r.x, r.y, r.width, r.height);
    }
}
