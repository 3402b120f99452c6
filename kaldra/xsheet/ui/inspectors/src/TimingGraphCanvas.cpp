/*
 * Draws a timing curve in a window and edits it by drags, presets, flip and paste. The canvas
 * points at a curve it does not own; its View is the child widget that paints the curve and turns
 * mouse positions into unit-square coordinates. Edits change the curve in place and end in
 * report(), which repaints and calls the change callback. A mouse drag moves the curve at each
 * step but reports only on release. With no curve the edits do nothing, and with no window only
 * the drawing is left out.
 */
#include "TimingGraphCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

#include "Fairing.h"

namespace {

constexpr int kMargin = 8;
// Measured in the unit square, not in pixels: on a square 200 pixels wide it reaches 10 pixels
// across.
constexpr double kPickTolerance = 0.05;

}  // namespace

// The window's drawing of the curve in the unit square, and the drags of its points.
class TimingGraphCanvas::View : public QWidget {
public:
    View(TimingGraphCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
        setObjectName("TimingGraph");
        // The view sits in no Qt layout, so watching its parent is how it learns of a new size.
        parent->installEventFilter(this);
    }

protected:
    // The graph covers its window as the page's layout resizes that.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // False lets the parent go on to handle the event itself.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(200, 200, 200));
        p.drawRect(square());
        const Fairing* curve = canvas_.curve();
        if (curve == nullptr) return;
        QPainterPath path;
        constexpr int kSteps = 64;
        // Both ends are included, which makes 65 samples joined by 64 straight pieces.
        for (int i = 0; i <= kSteps; ++i) {
            const double x = double(i) / kSteps;
            const QPointF at = to_widget(x, curve->inq_y(x));
            if (i == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawPath(path);
        for (int i = 0; i < curve->count(); ++i) {
            const FairingCP* cp = curve->point(i);
            const QPointF at = to_widget(cp->point.x, cp->point.y);
            p.setPen(QColor(90, 90, 220));
            // Handles are positions in the unit square, not offsets from their point, so they are
            // mapped just as the point is.
            for (const Vector2& h : {cp->in_handle, cp->out_handle}) {
                const QPointF end = to_widget(h.x, h.y);
                p.drawLine(at, end);
                p.drawEllipse(end, 2.5, 2.5);
            }
            p.setBrush(Qt::black);
            p.drawRect(QRectF(at.x() - 3, at.y() - 3, 6, 6));
            p.setBrush(Qt::NoBrush);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        const Fairing* curve = canvas_.curve();
        if (curve == nullptr) return;
        const Vector2 at = to_unit(e->position());
        // Handles are tried before points, so one that lies close to its point can still be
        // grabbed. If neither is hit the index stays negative, and the later move and release
        // events do nothing.
        Fairing::Pick pick = curve->pick_handle(at, kPickTolerance);
        if (pick.index < 0) pick = curve->pick_point(at, kPickTolerance);
        index_ = pick.index;
        kind_ = pick.index >= 0 ? pick.kind : 0;
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (index_ < 0 || canvas_.curve() == nullptr) return;
        const Vector2 at = to_unit(e->position());
        // Calls move() and not drag(), which would run the change callback at every mouse step.
        // The report waits for the release, so one drag is one change.
        canvas_.move(index_, kind_, at.x, at.y);
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (index_ >= 0) canvas_.report();
        index_ = -1;
    }

private:
    QRectF square() const { return QRectF(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin); }
    // The curve's y grows upwards and the widget's downwards. In a widget of 116 by 116 the square
    // is 100 by 100 with its corner at 8, 8, so the point 0.25, 0.25 lands at 33, 83.
    QPointF to_widget(double x, double y) const {
        const QRectF s = square();
        return {s.left() + x * s.width(), s.bottom() - y * s.height()};
    }
    // The inverse of to_widget(). A widget no larger than its margins leaves a square without
    // width or height, and that coordinate becomes 0 instead of a division by zero. Positions
    // outside the square give values beyond 0 to 1, which move() clamps.
    Vector2 to_unit(const QPointF& p) const {
        const QRectF s = square();
        return Vector2(s.width() > 0 ? (p.x() - s.left()) / s.width() : 0.0,
                       s.height() > 0 ? (s.bottom() - p.y()) / s.height() : 0.0);
    }

    TimingGraphCanvas& canvas_;
    int index_ = -1;
    int kind_ = 0;
};

TimingGraphCanvas::TimingGraphCanvas() = default;

// The view keeps a reference to this canvas, so it must not outlive it.
TimingGraphCanvas::~TimingGraphCanvas() { delete view_; }

void TimingGraphCanvas::set_curve(Fairing* curve) {
    curve_ = curve;
    update();
}

void TimingGraphCanvas::set_window(QWidget* window) {
    // The same window keeps its view, so activating the page again does not rebuild it.
    if (view_ != nullptr && view_->parentWidget() == window) return;
    delete view_;
    view_ = window != nullptr ? new View(*this, window) : nullptr;
    layout();
}

QWidget* TimingGraphCanvas::window() const { return view_ != nullptr ? view_->parentWidget() : nullptr; }

void TimingGraphCanvas::layout() {
    if (view_ == nullptr) return;
    view_->setGeometry(view_->parentWidget()->rect());
    view_->show();
}

void TimingGraphCanvas::update() {
    if (view_ != nullptr) view_->update();
}

void TimingGraphCanvas::report() {
    update();
    if (changed_) changed_();
}

void TimingGraphCanvas::preset(int code) {
    // The panel codes are handled before the curve test, so a panel request goes through even when
    // there is no curve to edit.
    if (code == kOscillatePanel) return open_oscillate_panel();
    if (code == kEasePanel) return open_ease_panel();
    if (curve_ == nullptr || code < kLinear || code > kSlowOutFlatSlowIn) return;
    curve_->set_preset(code);
    report();
}

// The curve editor's panels are not part of this stand-in: it counts the requests.
void TimingGraphCanvas::open_ease_panel() { ++panels_opened_; }
void TimingGraphCanvas::open_oscillate_panel() { ++panels_opened_; }

void TimingGraphCanvas::flip() {
    if (curve_ == nullptr) return;
    curve_->reverse();
    report();
}

void TimingGraphCanvas::copy() {
    // The canvas owns this copy, so it survives a change of curve and can be pasted on to another
    // one.
    if (curve_ != nullptr) copied_ = std::make_unique<Fairing>(*curve_);
}

void TimingGraphCanvas::paste() {
    if (curve_ == nullptr || copied_ == nullptr) return;
    // Writes the points into the curve at hand, as the canvas does not own that object and cannot
    // replace it.
    copied_->copy_points_to(*curve_);
    report();
}

// Changes the curve without reporting it; the caller must follow with report() when the edit is
// complete. Kind 1 is the in handle, 2 the out handle, and any other value the point itself.
void TimingGraphCanvas::move(int index, int kind, double x, double y) {
    FairingCP* cp = curve_ != nullptr ? curve_->point(index) : nullptr;
    if (cp == nullptr) return;
    // A position outside the square is brought to its edge: x of 1.3 becomes 1.0.
    const Vector2 to(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
    Vector2 p = cp->point, in = cp->in_handle, out = cp->out_handle;
    if (kind == 1)
        in = to;
    else if (kind == 2)
        out = to;
    else {
        // The ends stay at the square's corners; inner points carry their handles.
        if (index == 0 || index == curve_->count() - 1) return;
        // Moving a point from 0.4, 0.5 to 0.5, 0.7 shifts both handles by 0.1, 0.2, so an in
        // handle at 0.3, 0.5 goes to 0.4, 0.7. The shifted handles are not clamped here.
        const Vector2 by(to.x - p.x, to.y - p.y);
        p = to;
        in = Vector2(in.x + by.x, in.y + by.y);
        out = Vector2(out.x + by.x, out.y + by.y);
    }
    curve_->set_point(index, p, in, out);
}

// A whole drag in one call, with its report, for callers that have no mouse events.
void TimingGraphCanvas::drag(int index, int kind, double x, double y) {
    move(index, kind, x, y);
    report();
}
