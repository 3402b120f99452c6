#include "QtLayoutFrame.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

#include "QORFrameWin.h"
#include "WindowPrimitives.h"

WindowRect QtLayoutFrame::window_rect() const {
    const QRect r = frame_->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

namespace {
// A frame just shown or maximised hears of its new size from the window
// system only later: the client area is measured laid out, with the growth
// that the platform window already has and the widget has yet to take.
QSize client_size(QORFrameWin* frame) {
    if (QLayout* l = frame->layout()) l->activate();
    QSize size = frame->mdi_area()->viewport()->size();
    if (const QWindow* w = frame->windowHandle(); w && frame->isVisible())
        size += w->geometry().size() - frame->geometry().size();
    return size.expandedTo(QSize(0, 0));
}
}  // namespace

int QtLayoutFrame::client_width() const { return client_size(frame_).width(); }
int QtLayoutFrame::client_height() const { return client_size(frame_).height(); }
bool QtLayoutFrame::is_maximised() const { return frame_->isMaximized(); }
void QtLayoutFrame::show_maximised() { frame_->showMaximized(); }

void QtLayoutFrame::show_normal_at(const WindowRect& r) {
    frame_->showNormal();
    frame_->move(r.x, r.y);
    // The rectangle is the outer one; the border is the frame's own.
    const QSize border = frame_->frameGeometry().size() - frame_->geometry().size();
    frame_->resize(std::max(1, r.width - border.width()), std::max(1, r.height - border.height()));
}

std::vector<const WindowPrimitives*> QtLayoutFrame::stacking_order(
    const std::vector<const WindowPrimitives*>& children) const {
    std::vector<const WindowPrimitives*> top_down;
    const QList<QMdiSubWindow*> subs = frame_->mdi_area()->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the topmost last.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (!(*it)->isVisible()) continue;
        for (const WindowPrimitives* c : children) {
            if (c && c->native_window() == *it) top_down.push_back(c);
        }
    }
    return top_down;
}
