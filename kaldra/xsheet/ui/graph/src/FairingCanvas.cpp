/*
 * Lets the mouse edit a Fairing, a curve of points with in and out handles, inside a scrolled and
 * zoomed content area. A press picks a point or handle by its canvas position, a drag maps the
 * pointer back to curve coordinates and moves the grabbed part between its neighbours, and a
 * release ends the grab. Drag steps reach the edit_ callback with false, the release with true.
 * The grab is a kind plus a point index, so swapping the curve also clears it.
 */
#include "FairingCanvas.h"

#include <algorithm>
#include <cmath>

#include "CanvasHostWidget.h"
#include "Fairing.h"
#include "GraphicEvent.h"

FairingCanvas::FairingCanvas() = default;

FairingCanvas::~FairingCanvas() {
    // The host must not keep a pointer to a canvas that is gone.
    if (inq_cwnd() != nullptr) inq_cwnd()->set_graphic_canvas(nullptr);
    delete curve_;
}

// Takes the curve over but does not free the one before. A caller that wants that one freed gets
// it from take_curve first.
void FairingCanvas::set_curve(Fairing* curve) {
    curve_ = curve;
    grab_ = kNone;
    grab_index_ = -1;
    damage();
}

// Ownership passes to the caller; the destructor then has only null to delete.
Fairing* FairingCanvas::take_curve() {
    Fairing* c = curve_;
    curve_ = nullptr;
    grab_ = kNone;
    grab_index_ = -1;
    return c;
}

void FairingCanvas::attach_to_window(CanvasHostWidget* host) {
    if (host != nullptr)
        host->set_graphic_canvas(this);
    else if (inq_cwnd() != nullptr)
        inq_cwnd()->set_graphic_canvas(nullptr);
}

Vector2 FairingCanvas::canvas_to_curve(const Vector2& p) {
    return {(p.x + h_scroll_) / content_w_, (p.y + v_scroll_) / content_h_};
}

Vector2 FairingCanvas::curve_to_canvas(const Vector2& c) const {
    return {c.x * content_w_ - h_scroll_, c.y * content_h_ - v_scroll_};
}

void FairingCanvas::set_scroll(double h, double v) {
    h_scroll_ = std::isfinite(h) ? h : 0.0;
    v_scroll_ = std::isfinite(v) ? v : 0.0;
}

void FairingCanvas::set_content_extent(double w, double h) {
    // A zero extent would make the curve mapping divide by zero.
    content_w_ = std::isfinite(w) && w > 1e-9 ? w : 1.0;
    content_h_ = std::isfinite(h) && h > 1e-9 ? h : 1.0;
}

int FairingCanvas::pick(const Vector2& p, int& kind) const {
    kind = kNone;
    if (curve_ == nullptr) return -1;
    double best = kPickRadius * kPickRadius;
    int found = -1;
    auto consider = [&](int i, const Vector2& c, int k) {
        const Vector2 d = curve_to_canvas(c);
        const double dx = d.x - p.x, dy = d.y - p.y, d2 = dx * dx + dy * dy;
        // Points win over handles at the same distance.
        if (d2 < best || (d2 == best && found < 0)) {
            best = d2;
            found = i;
            kind = k;
        }
    };
    const int n = curve_->count();
    for (int i = 0; i < n; ++i) {
        const FairingCP* cp = curve_->point(i);
        // The first point's in handle and the last point's out handle are not offered, as no
        // segment uses them. mouse_drag relies on this when it reads the neighbours at index - 1
        // and index + 1.
        if (i > 0) consider(i, cp->in_handle, kInHandle);
        if (i + 1 < n) consider(i, cp->out_handle, kOutHandle);
    }
    for (int i = 0; i < n; ++i) consider(i, curve_->point(i)->point, kPoint);
    return found;
}

bool FairingCanvas::mouse_down(const Vector2& p) {
    int kind = kNone;
    const int i = pick(p, kind);
    if (i < 0) {
        grab_ = kNone;
        grab_index_ = -1;
        return false;
    }
    for (int k = 0; k < curve_->count(); ++k) curve_->point(k)->deselect();
    curve_->point(i)->select();
    grab_ = kind;
    grab_index_ = i;
    damage();
    return true;
}

void FairingCanvas::mouse_drag(const Vector2& p) {
    if (grab_ == kNone || curve_ == nullptr || grab_index_ >= curve_->count()) return;
    FairingCP* cp = curve_->point(grab_index_);
    Vector2 c = canvas_to_curve(p);
    // A NaN would pass through the clamps below and stay in the curve.
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    const int n = curve_->count();
    if (grab_ == kPoint) {
        // A key point keeps its frame: its value moves; a point between keys
        // stays between its neighbours.
        if (cp->key != nullptr || grab_index_ == 0 || grab_index_ == n - 1) {
            c.x = cp->point.x;
        } else {
            c.x = std::clamp(c.x, curve_->point(grab_index_ - 1)->point.x, curve_->point(grab_index_ + 1)->point.x);
        }
        // Both handles move by the point's own step, so the tangents keep their shape: a point
        // raised from 0.2 to 0.3 raises its handles by 0.1 too.
        const Vector2 d{c.x - cp->point.x, c.y - cp->point.y};
        cp->point = c;
        cp->in_handle = Vector2(cp->in_handle.x + d.x, cp->in_handle.y + d.y);
        cp->out_handle = Vector2(cp->out_handle.x + d.x, cp->out_handle.y + d.y);
    } else if (grab_ == kInHandle) {
        // An incoming handle never reaches past its point nor before the previous one.
        c.x = std::clamp(c.x, curve_->point(grab_index_ - 1)->point.x, cp->point.x);
        cp->in_handle = c;
    } else {
        c.x = std::clamp(c.x, cp->point.x, curve_->point(grab_index_ + 1)->point.x);
        cp->out_handle = c;
    }
    edited(false);
    damage();
}

void FairingCanvas::mouse_up(const Vector2&) {
    if (grab_ == kNone) return;
    // The grab ends before the final callback, which also comes after a press that moved nothing.
    grab_ = kNone;
    if (curve_ != nullptr) edited(true);
    damage();
}

void FairingCanvas::edited(bool finished) {
    if (edit_ && curve_ != nullptr) edit_(*curve_, finished);
}

void FairingCanvas::pointer_pressed(GraphicEvent& e) { mouse_down(e.position); }
void FairingCanvas::pointer_dragged(GraphicEvent& e) { mouse_drag(e.position); }
void FairingCanvas::pointer_released(GraphicEvent& e) { mouse_up(e.position); }
