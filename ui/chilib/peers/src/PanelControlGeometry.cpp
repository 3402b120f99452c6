#include "PanelControlGeometry.h"

#include <algorithm>

namespace {
WindowRect to_rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
// Ids this far apart in one panel would waste the table: none are made.
constexpr int kMaxSpan = 1 << 16;
}  // namespace

void PanelControlGeometry::add(int id, QWidget* control) {
    if (controls_.empty()) base_ = id;
    const long size = static_cast<long>(controls_.size());
    long at = static_cast<long>(id) - base_;
    if (at < 0) {
        if (size - at > kMaxSpan) return;
        controls_.insert(controls_.begin(), static_cast<size_t>(-at), QPointer<QWidget>());
        base_ = id;
        at = 0;
    }
    if (at >= kMaxSpan) return;
    if (at >= size) controls_.resize(static_cast<size_t>(at) + 1);
    controls_[static_cast<size_t>(at)] = control;
}

QWidget* PanelControlGeometry::control(int id) const {
    const long at = static_cast<long>(id) - base_;
    if (at < 0 || at >= static_cast<long>(controls_.size())) return nullptr;
    return controls_[static_cast<size_t>(at)].data();
}

WindowRect PanelControlGeometry::window_rect() const {
    QRect r = owner_->frameGeometry();
    if (owner_->parentWidget()) r.moveTopLeft(owner_->parentWidget()->mapToGlobal(r.topLeft()));
    return to_rect(r);
}

bool PanelControlGeometry::control_screen_rect(int id, WindowRect& r) const {
    QWidget* c = control(id);
    if (!c) return false;
    r = to_rect(QRect(c->mapToGlobal(QPoint(0, 0)), c->size()));
    return true;
}

bool PanelControlGeometry::control_rect(int id, WindowRect& r) const {
    QWidget* c = control(id);
    if (!c) return false;
    // The usual case, a direct child, needs no mapping.
    r = c->parentWidget() == owner_ ? to_rect(c->geometry()) : to_rect(QRect(c->mapTo(owner_, QPoint(0, 0)), c->size()));
    return true;
}

bool PanelControlGeometry::move_control(int id, const WindowRect& r) {
    QWidget* c = control(id);
    if (!c) return false;
    QRect target(r.x, r.y, std::max(0, r.width), std::max(0, r.height));
    QWidget* parent = c->parentWidget();
    if (parent && parent != owner_) target.moveTopLeft(parent->mapFrom(owner_, target.topLeft()));
    // A moved or resized widget is repainted by Qt itself; one left in place
    // is asked to repaint. Only a move or only a resize goes through the
    // narrower call: fewer widget attributes set per control and no move
    // event for a control that kept its place.
    const QRect now = c->geometry();
    if (target == now)
        c->update();
    else if (target.topLeft() == now.topLeft())
        c->resize(target.size());
    else if (target.size() == now.size())
        c->move(target.topLeft());
    else
        c->setGeometry(target);
    return true;
}

void PanelControlGeometry::outer_size(int width, int height, int& outer_width, int& outer_height) const {
    const QSize border = owner_->frameGeometry().size() - owner_->size();
    outer_width = width + border.width();
    outer_height = height + border.height();
}
