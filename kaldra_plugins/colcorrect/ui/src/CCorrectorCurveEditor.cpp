/*
 * Hands out curve editors, from the installed maker if there is one and otherwise from a built-in
 * widget. In that widget a press picks a point, each move edits the attached curve in place, and
 * the release reports the whole drag once. The widget keeps a plain pointer to the curve, which
 * must stay alive while it is shown. Attach must come first, because the editor's other calls do
 * nothing until the widget exists.
 */
#include "CCorrectorCurveEditor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "ColourGraph.h"
#include "GraphCP.h"

namespace {

CCorrectorCurveEditorMaker& maker_slot() {
    static CCorrectorCurveEditorMaker maker = nullptr;
    return maker;
}

// Curve space 0..1 both ways, y up, inside a margin of the widget.
class StandInCanvas : public QWidget {
public:
    static constexpr int kMargin = 4;
    explicit StandInCanvas(QWidget* parent) : QWidget(parent) { setMinimumSize(60, 60); }

    ColourGraph* curve = nullptr;
    QColor colour = Qt::black;
    double marker = 1.0;
    std::function<void()> changed;

    // In a widget 68 wide and 68 high the drawing area is 60 by 60, so the curve point (0.5, 1)
    // lands at (34, 4).
    QPointF to_widget(double x, double y) const {
        const double w = width() - 2.0 * kMargin, h = height() - 2.0 * kMargin;
        return {kMargin + x * w, kMargin + (1.0 - y) * h};
    }
    // The inverse of to_widget. The lower bound of 1 prevents a division by zero in a widget no
    // larger than its margins. Positions in the margin give values outside 0..1, which the drag
    // clamps itself.
    void to_curve(const QPointF& p, double& x, double& y) const {
        const double w = std::max(1.0, width() - 2.0 * kMargin), h = std::max(1.0, height() - 2.0 * kMargin);
        x = (p.x() - kMargin) / w;
        y = 1.0 - (p.y() - kMargin) / h;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(200, 200, 200));
        p.drawRect(QRectF(to_widget(0.0, 1.0), to_widget(1.0, 0.0)));
        if (curve == nullptr) return;
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        constexpr int kSteps = 64;
        for (int i = 0; i <= kSteps; ++i) {
            const double x = static_cast<double>(i) / kSteps;
            // The clamp affects only the drawing; the curve keeps its values.
            const QPointF q = to_widget(x, std::clamp(curve->value(x), 0.0, 1.0));
            if (i == 0) path.moveTo(q);
            else path.lineTo(q);
        }
        p.setPen(QPen(colour, 1.5));
        p.drawPath(path);
        p.setPen(Qt::black);
        for (int i = 0; i < curve->count(); ++i) {
            const QPointF q = to_widget(curve->get_cp(i)->point.x, curve->get_cp(i)->point.y);
            p.fillRect(QRectF(q.x() - 2.5, q.y() - 2.5, 5.0, 5.0), i == dragged_ ? Qt::red : Qt::black);
        }
        p.setPen(QPen(QColor(120, 120, 120), 1.0, Qt::DashLine));
        p.drawLine(to_widget(marker, 0.0), to_widget(marker, 1.0));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (curve == nullptr || e->button() != Qt::LeftButton) return;
        double x = 0.0, y = 0.0;
        to_curve(e->position(), x, y);
        // A negative index means that no point is held, and the move and release handlers test for
        // it.
        dragged_ = curve->nearest_point(x, y, 0.01);
        moved_ = false;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (curve == nullptr || dragged_ < 0) return;
        double x = 0.0, y = 0.0;
        to_curve(e->position(), x, y);
        GraphCP* cp = curve->get_cp(dragged_);
        // With neighbours at 0.2 and 0.6, an inner point is held between 0.201 and 0.599, so the
        // points keep their order.
        const int last = curve->count() - 1;
        // The ends keep their x; inner points stay between their neighbours.
        if (dragged_ == 0) x = 0.0;
        else if (dragged_ == last) x = 1.0;
        else x = std::clamp(x, curve->get_cp(dragged_ - 1)->point.x + 1e-3, curve->get_cp(dragged_ + 1)->point.x - 1e-3);
        // The step is taken after clamping and before the point moves. Adding the same step to
        // both tangents keeps them in place relative to the point.
        const Vector2 d(x - cp->point.x, std::clamp(y, 0.0, 1.0) - cp->point.y);
        cp->point += d;
        cp->in_tangent += d;
        cp->out_tangent += d;
        curve->limit_tangents();
        curve->changed();
        moved_ = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // The result is saved before the drag state is cleared, and the callback runs last, so it
        // finds the drag already over. A click without a move reports nothing.
        const bool edited = dragged_ >= 0 && moved_;
        dragged_ = -1;
        moved_ = false;
        update();
        if (edited && changed) changed();
    }

private:
    int dragged_ = -1;
    bool moved_ = false;
};

class CurveEditorStandIn : public CCorrectorCurveEditor {
public:
    // The canvas should have no layout yet, since Qt does not replace an existing one. The canvas
    // deletes the view, so the editor must not be used after it.
    void attach(QWidget* canvas, ColourGraph* curve) override {
        auto* layout = new QVBoxLayout(canvas);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new StandInCanvas(canvas);
        layout->addWidget(view_);
        view_->curve = curve;
    }
    // No repaint is asked for here, so the colour appears the next time the widget is painted.
    void set_colour(const QORColour& c) override {
        if (view_ != nullptr) view_->colour = QColor::fromRgbF(c.red(), c.green(), c.blue());
    }
    void set_marker(double x) override {
        if (view_ == nullptr) return;
        view_->marker = x;
        view_->update();
    }
    void set_change_callback(std::function<void()> changed) override {
        if (view_ != nullptr) view_->changed = std::move(changed);
    }
    // A repaint is enough because painting reads the curve afresh, provided it is still the same
    // object that was attached.
    void show_curve() override {
        if (view_ != nullptr) view_->update();
    }

private:
    StandInCanvas* view_ = nullptr;  // owned by its canvas
};

}  // namespace

void install_ccorrector_curve_editor(CCorrectorCurveEditorMaker maker) { maker_slot() = maker; }

// The maker is looked up at each call, so installing another one affects only editors made
// afterwards.
std::unique_ptr<CCorrectorCurveEditor> make_ccorrector_curve_editor() {
    return maker_slot() != nullptr ? maker_slot()() : make_curve_editor_stand_in();
}

std::unique_ptr<CCorrectorCurveEditor> make_curve_editor_stand_in() { return std::make_unique<CurveEditorStandIn>(); }
