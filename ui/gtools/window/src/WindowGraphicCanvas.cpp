/*
 * Backs a canvas with a delegate that supplies the painter and receives clears, resizes and the
 * areas to show. attach() makes the delegate, clearing the window drops it, and a canvas printed
 * without one gets it on demand; the forwarding calls do nothing while there is none. client_rect_
 * holds the size as given, and device_rect_ takes its absolute value in whole pixels.
 */
#include "WindowGraphicCanvas.h"

#include <cmath>

#include "CanvasDelegateChoice.h"
#include "CanvasHostWidget.h"
#include "GraphicCanvasPainter.h"
#include "QORCursor.h"

WindowGraphicCanvas::WindowGraphicCanvas() = default;

WindowGraphicCanvas::~WindowGraphicCanvas() { delegate_.reset(); }

void WindowGraphicCanvas::set_drawing(bool on, const BoundRect* area) {
    if (delegate_) delegate_->set_drawing(on, area);
}

void WindowGraphicCanvas::clear_overlay() {
    if (delegate_) delegate_->clear();
}

void WindowGraphicCanvas::before_show(const QORRectangle& r) {
    if (delegate_) delegate_->before_show(r);
}

// A canvas never attached can still print: the delegate is made here on first use and is kept
// after printing ends.
GraphicCanvasPainter* WindowGraphicCanvas::inq_painter() const {
    auto* self = const_cast<WindowGraphicCanvas*>(this);
    if (!delegate_ && is_printing()) delegate_.reset(make_canvas_delegate(self, true));
    return delegate_ ? delegate_->inq_painter(is_printing()) : nullptr;
}

void WindowGraphicCanvas::set_canvas_size(const Vector2& size) {
    client_rect_.set_width(size.x);
    client_rect_.set_height(size.y);
    update_device_size();
}

bool WindowGraphicCanvas::is_ready() const { return delegate_ && delegate_->is_ready(); }

void WindowGraphicCanvas::show_rect(const QORRectangle& world) {
    // An area below 1e-7 counts as nothing to show, so a 100 x 0 rectangle leaves shown at its
    // default; the delegate is still called with it.
    const BoundRect bound = std::fabs(world.width() * world.height()) < 1e-7 ? BoundRect() : BoundRect(world);
    const QORRectangle visible = inq_world_rect();
    QORRectangle shown;
    if (!bound.is_empty() && world.overlaps(visible))
        shown = device_rect_from_world(inq_full_redraw() ? visible : world.intersection(visible));
    if (delegate_) delegate_->show_rect(shown);
}

void WindowGraphicCanvas::set_use_overlay(bool on) {
    store_use_overlay(on);
    if (on) flag_on(4);
    else flag_off(4);
}

// Sides lose their sign and fraction: 200.7 by -100.2 gives 200 by 100, and 0.9 gives 0.
QORRectangle WindowGraphicCanvas::inq_device_size_rect() const {
    return QORRectangle(Vector2(0, 0), Vector2(int(std::fabs(client_rect_.width())),
                                               int(std::fabs(client_rect_.height()))));
}

void WindowGraphicCanvas::set_device_rect(const QORRectangle& r) {
    client_rect_ = r;
    update_device_size();
    if (delegate_) delegate_->set_device_rect(r);
}

void WindowGraphicCanvas::begin_printing(void* context) {
    if (is_printing()) return;
    // The base call goes first, since inq_painter() asks is_printing() whether to make a delegate
    // and which painter to return.
    GraphicCanvas::begin_printing(context);
    if (GraphicCanvasPainter* p = inq_painter()) p->set_print_context(context);
}

void WindowGraphicCanvas::end_printing() {
    if (!is_printing()) return;
    // The context is cleared while is_printing() still selects the printing painter.
    if (GraphicCanvasPainter* p = inq_painter()) p->set_print_context(nullptr);
    GraphicCanvas::end_printing();
}

void WindowGraphicCanvas::show_cursor(const QORCursor* cursor) {
    if (!window_) {
        GraphicCanvas::show_cursor(cursor);
        return;
    }
    // Shared cursors are never deleted; setting one records the widget on it.
    if (cursor)
        const_cast<QORCursor*>(cursor)->set(window_);
    else
        window_->unsetCursor();
}

void WindowGraphicCanvas::update_device_size() {
    device_rect_.set_width(int(std::fabs(client_rect_.width())));
    device_rect_.set_height(int(std::fabs(client_rect_.height())));
    if (delegate_) delegate_->resized();
}

void WindowGraphicCanvas::attach(QORWindow* owner) {
    owner_ = owner;
    if (window_) set_device_rect(QORRectangle(Vector2(0, 0), Vector2(window_->width(), window_->height())));
    // Dropped in a separate step, because the next line alone would build the new delegate while
    // the old one still exists.
    delegate_.reset();
    delegate_.reset(make_canvas_delegate(this, false));
    update_device_size();
}

void WindowGraphicCanvas::set_window(CanvasHostWidget* window) {
    window_ = window;
    if (!window) delegate_.reset();
}

QORRectangle& WindowGraphicCanvas::call_device_size_rect(QORRectangle& out) const {
    out = inq_device_size_rect();
    return out;
}

// Cuts towards zero: 2.7 becomes 2 and -2.7 becomes -2.
Vector2 WindowGraphicCanvas::snap_to_pixel(const Vector2& p) const { return {double(int(p.x)), double(int(p.y))}; }
