/*
 * Connects a Qt widget with a window canvas in both directions. Finished drawing comes in through
 * present, which copies it to the front image and asks for a paint; paintEvent shows that image.
 * Qt's mouse, wheel and key events go out as graphic events, and none is forwarded while no canvas
 * is set. Widget and canvas refer to each other, so a canvas is detached before it is replaced or
 * the widget goes.
 */
#include "CanvasHostWidget.h"

#include <cstring>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QtEventRecords.h"
#include "ToolController.h"
#include "ToolbarPeer.h"
#include "WidgetClasses.h"
#include "WindowGraphicCanvas.h"

namespace {
CanvasHostWidget* g_tracked = nullptr;
}  // namespace

GlyphCanvasMaker& glyph_canvas_maker() {
    static GlyphCanvasMaker maker = nullptr;
    return maker;
}

bool register_canvas_window_class() {
    // The static initialiser runs the registration once and keeps its answer for later calls.
    static const bool registered = register_widget_class(
        QStringLiteral("GraphicCanvasHWND"), [](QWidget* parent) -> QWidget* { return new CanvasHostWidget(parent); });
    return registered;
}

CanvasHostWidget* CanvasHostWidget::tracked() { return g_tracked; }

CanvasHostWidget* CanvasHostWidget::of(QWidget* control) { return dynamic_cast<CanvasHostWidget*>(control); }

CanvasHostWidget::CanvasHostWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking Qt reports moves only while a button is held, and the canvas would get no
    // plain moves.
    setMouseTracking(true);
    // Qt does not clear the background before a paint, so paintEvent has to fill the area itself,
    // with white while there is no front image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

CanvasHostWidget::~CanvasHostWidget() {
    if (g_tracked == this) g_tracked = nullptr;
    // The members are destroyed after this body, so a canvas owned by made_ still exists here. A
    // canvas given from outside must also still exist, or have been detached before.
    if (canvas_) canvas_->set_window(nullptr);
}

void CanvasHostWidget::set_graphic_canvas(WindowGraphicCanvas* canvas) {
    if (canvas_ && canvas_ != canvas) canvas_->set_window(nullptr);
    canvas_ = canvas;
    if (canvas_) canvas_->set_window(this);
}

void CanvasHostWidget::make_canvas(bool graphic, bool opengl, QORWindow* window) {
    std::unique_ptr<WindowGraphicCanvas> made;
    if (graphic) made = std::make_unique<WindowGraphicCanvas>();
    else if (glyph_canvas_maker()) made.reset(glyph_canvas_maker()());
    // This must come before the move into made_: it detaches the previous canvas, which made_ may
    // still own and which the assignment then deletes. The other way round, canvas_ would point to
    // a deleted object.
    set_graphic_canvas(made.get());
    made_ = std::move(made);
    if (!made_) return;
    // Double-buffered with a depth buffer, which forces OpenGL.
    if (opengl) made_->set_delegate_flags(34);
    made_->attach(window);
}

GraphicCanvas* CanvasHostWidget::canvas() const { return canvas_; }

void CanvasHostWidget::present(const QImage& surface, const QRect& r) {
    if (front_.size() != size()) {
        front_ = QImage(size(), QImage::Format_RGB32);
        front_.fill(Qt::white);
    }
    // One rectangle serves as source and target. The raw copy is allowed only if it lies wholly
    // inside both images, as memcpy does no clipping; otherwise the painter clips.
    const QRect copied = r.intersected(front_.rect()).intersected(surface.rect());
    if (surface.format() == front_.format() && copied == r) {
        // The same pixels as a source-mode draw, without a painter per frame.
        const qsizetype row_bytes = qsizetype(r.width()) * 4;
        const qsizetype to_line = front_.bytesPerLine(), from_line = surface.bytesPerLine();
        uchar* to = front_.bits() + qsizetype(r.top()) * to_line + qsizetype(r.left()) * 4;
        const uchar* from = surface.constBits() + qsizetype(r.top()) * from_line + qsizetype(r.left()) * 4;
        if (row_bytes == to_line && row_bytes == from_line) {
            // Whole rows of both images lie end to end: one copy.
            std::memcpy(to, from, size_t(row_bytes) * size_t(r.height()));
        } else {
            // Rows narrower than an image's line are copied one by one, each image advancing by
            // its own line length.
            for (int y = 0; y < r.height(); ++y, to += to_line, from += from_line) std::memcpy(to, from, size_t(row_bytes));
        }
    } else {
        QPainter p(&front_);
        // Source mode replaces the old pixels instead of blending with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), surface, r);
        p.end();
    }
    // Noted before the update, so that paintEvent can tell this paint from one the system caused.
    requested_ += r;
    update(r);
}

void CanvasHostWidget::paintEvent(QPaintEvent* e) {
    // Only what the canvas did not ask for (first show, uncover) damages it:
    // a paint it asked for blits, so one damage gives one redraw.
    const bool asked = !requested_.isEmpty() && requested_.contains(e->rect());
    // What is painted now is no longer awaited; a later paint there counts as an expose unless
    // present asks for it again.
    requested_ -= e->region();
    QPainter p(this);
    if (!front_.isNull()) p.drawImage(e->rect().topLeft(), front_, e->rect());
    else p.fillRect(e->rect(), Qt::white);
    if (!asked && canvas_) {
        ++exposes_;
        canvas_->damage();
    }
}

void CanvasHostWidget::resizeEvent(QResizeEvent*) {
    if (!canvas_) return;
    const QORRectangle r(Vector2(0, 0), Vector2(width(), height()));
    // The new rectangle is in place before the canvas is told of the change and damaged.
    canvas_->set_device_rect(r);
    canvas_->size_changed();
    canvas_->resized(r);
    canvas_->damage();
}

void CanvasHostWidget::pointer(QMouseEvent* e, int kind, int clicks) {
    if (!canvas_) return;
    PointerState s;
    const Qt::MouseButtons b = e->buttons();
    s.left = b & Qt::LeftButton;
    s.middle = b & Qt::MiddleButton;
    s.shift = e->modifiers() & Qt::ShiftModifier;
    s.control = e->modifiers() & Qt::ControlModifier;
    if (kind == GraphicEvent::kButtonUp) {
        // The released button names the event, though it is no longer held.
        s.left = s.left || e->button() == Qt::LeftButton;
        s.middle = s.middle || e->button() == Qt::MiddleButton;
    }
    const QPointF q = e->position();
    GraphicEvent ev;
    ev.canvas = canvas_;
    // Qt does not tell the two Alt keys apart; the tracked keyboard does.
    ev.set_from_mouse(s, Vector2(int(q.x()), height() - int(q.y())), kind, keyboard_state().held());
    ev.click_count = clicks;
    switch (kind) {
    case GraphicEvent::kButtonDown: canvas_->pointer_pressed(ev); break;
    case GraphicEvent::kDrag: canvas_->pointer_dragged(ev); break;
    case GraphicEvent::kButtonUp: canvas_->pointer_released(ev); break;
    default: canvas_->pointer_moved(ev); break;
    }
}

void CanvasHostWidget::mousePressEvent(QMouseEvent* e) {
    // The right button is left out here; it reaches the canvas's toolbar through contextMenuEvent.
    if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) pointer(e, GraphicEvent::kButtonDown, 1);
}

void CanvasHostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this in place of the second press, so it is passed on as a press with a click count
    // of 2.
    if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) pointer(e, GraphicEvent::kButtonDown, 2);
}

void CanvasHostWidget::mouseMoveEvent(QMouseEvent* e) {
    // A move with only the right button held is a plain move, not a drag.
    const bool held = e->buttons() & (Qt::LeftButton | Qt::MiddleButton);
    pointer(e, held ? GraphicEvent::kDrag : GraphicEvent::kMove, 1);
    // One host is watched for the pointer leaving; entering another moves it.
    if (canvas_ && g_tracked != this) g_tracked = this;
}

void CanvasHostWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) pointer(e, GraphicEvent::kButtonUp, 1);
}

void CanvasHostWidget::wheelEvent(QWheelEvent* e) {
    if (!canvas_) return;
    PointerState s;
    s.wheel_delta = e->angleDelta().y();
    GraphicEvent ev;
    ev.canvas = canvas_;
    const QPointF q = e->position();
    // No modifiers are passed for the wheel, neither Shift and Control nor the tracked keys.
    ev.set_from_mouse(s, Vector2(int(q.x()), height() - int(q.y())), GraphicEvent::kWheel, 0);
    ev.wheel_delta = s.wheel_delta;
    canvas_->wheel_turned(ev);
}

void CanvasHostWidget::leaveEvent(QEvent*) {
    if (!canvas_) return;
    // Cleared only if this host is the watched one, since another may have taken over already; the
    // canvas hears of the leave either way.
    if (g_tracked == this) g_tracked = nullptr;
    canvas_->pointer_left();
}

bool CanvasHostWidget::key(QKeyEvent* e) {
    if (!canvas_) return false;
    GraphicKeyEvent ev;
    ev.canvas = canvas_;
    const int kind = ev.translate(key_stroke_from_qt(*e), keyboard_state().held());
    switch (kind) {
    case GraphicKeyEvent::kKeyDown: return canvas_->key_pressed(ev);
    case GraphicKeyEvent::kKeyUp: return canvas_->key_released(ev);
    // Answers false even though the canvas was told, so a modifier key also gets Qt's default
    // handling.
    case GraphicKeyEvent::kModifiersChanged: canvas_->modifiers_changed(ev); return false;
    default: return true;  // an unknown kind is dropped
    }
}

void CanvasHostWidget::keyPressEvent(QKeyEvent* e) {
    // The default handling ignores a key that was not taken, which lets Qt offer it to the parent
    // widget.
    if (!key(e)) QWidget::keyPressEvent(e);
}

void CanvasHostWidget::keyReleaseEvent(QKeyEvent* e) {
    if (!key(e)) QWidget::keyReleaseEvent(e);
}

void CanvasHostWidget::contextMenuEvent(QContextMenuEvent* e) {
    ToolController* handler = canvas_ ? canvas_->inq_event_handler() : nullptr;
    ToolbarPeer* bar = handler ? handler->toolbar() : nullptr;
    if (!bar) {
        // Without a canvas, handler or toolbar the event is ignored, so Qt passes it on to the
        // parent.
        e->ignore();
        return;
    }
    // Screen coordinates in Qt's own direction, with y running down, unlike the points given to
    // the canvas.
    bar->pop_up_at(e->globalPos().x(), e->globalPos().y());
    e->accept();
}
