/*
 * Measures and moves an owner window's controls, found by id, converting between screen, owner and
 * parent coordinates. For an unknown id the control methods return false and change nothing.
 */
#include "QtControlGeometry.h"

#include <QWidget>

namespace {
WindowRect to_rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
}  // namespace

QWidget* QtControlGeometry::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

WindowRect QtControlGeometry::window_rect() const {
    // A child's frame geometry is in its parent's coordinates.
    QRect r = owner_->frameGeometry();
    // A top-level window's frame is already in screen coordinates.
    if (owner_->parentWidget()) r.moveTopLeft(owner_->parentWidget()->mapToGlobal(r.topLeft()));
    return to_rect(r);
}

int QtControlGeometry::client_width() const { return owner_->width(); }
int QtControlGeometry::client_height() const { return owner_->height(); }

bool QtControlGeometry::control_screen_rect(int id, WindowRect& r) const {
    QWidget* c = control(id);
    if (!c) return false;
    r = to_rect(QRect(c->mapToGlobal(QPoint(0, 0)), c->size()));
    return true;
}

bool QtControlGeometry::control_rect(int id, WindowRect& r) const {
    QWidget* c = control(id);
    if (!c) return false;
    r = to_rect(QRect(c->mapTo(owner_, QPoint(0, 0)), c->size()));
    return true;
}

bool QtControlGeometry::move_control(int id, const WindowRect& r) {
    QWidget* c = control(id);
    if (!c) return false;
    QPoint at(r.x, r.y);
    // setGeometry counts from the control's own parent: inside a group box at (20, 30) of the
    // owner, a request for (50, 70) becomes (30, 40).
    if (c->parentWidget() && c->parentWidget() != owner_) at = c->parentWidget()->mapFrom(owner_, at);
    c->setGeometry(at.x(), at.y(), std::max(0, r.width), std::max(0, r.height));
    c->update();
    return true;
}

void QtControlGeometry::outer_size(int width, int height, int& outer_width, int& outer_height) const {
    // The frame's share of the size: a 408 x 331 frame around a 400 x 300 client adds 8 and 31, so
    // 200 x 100 gives 208 x 131.
    const QSize border = owner_->frameGeometry().size() - owner_->size();
    outer_width = width + border.width();
    outer_height = height + border.height();
}
