/*
 * Acts as the top of a glyph tree shown in a window: it holds the view, passes damage and change
 * notices to the window, and keeps a stack of toolkits. The view is an origin and a zoom, from
 * which update_camera builds the matrix and tells watchers and window. Calls that reach the window
 * do nothing once window_ is null. The top toolkit is the one installed as the window's
 * controller.
 */
#include "GlyphCanvasRoot.h"

#include <algorithm>
#include <cmath>

#include "GlyphMatrix.h"
#include "GlyphPainter.h"
#include "GlyphToolkit.h"
#include "QORWindow.h"

namespace {
constexpr double kViewTolerance = 0.00001;
}

GlyphCanvasRoot::GlyphCanvasRoot(GlyphRootWindow* window) : window_(window), content_(new GlyphGroup) {
    add_sub(0, content_);
    compute_bounds();
    toolkits_ = std::make_unique<GlyphToolkitPtrStack>();
}

GlyphCanvasRoot::~GlyphCanvasRoot() {
    // The window is going with its root: nothing is repainted.
    window_ = nullptr;
    delete content_;
}

// Removes a clip that a clip group may have left on the painter.
void GlyphCanvasRoot::draw(GlyphPainter* painter) {
    if (painter) painter->clear_clip();
}

void GlyphCanvasRoot::damage(const QORRectangle& rect) { damage_window(rect); }

// The margin is added corner by corner, so its minimum must be negative to widen the area: (10,
// 10)-(20, 20) with (-2, -2)-(3, 3) gives (8, 8)-(23, 23).
void GlyphCanvasRoot::damage_with_margin(const QORRectangle& rect, const QORRectangle& margin) {
    damage_window(QORRectangle(rect.inq_min() + margin.inq_min(), rect.inq_max() + margin.inq_max()));
}

void GlyphCanvasRoot::damage_bounds() { damage(inq_window_rect()); }

void GlyphCanvasRoot::request_update() {
    if (window_) window_->update_requested();
}

void GlyphCanvasRoot::changed(int code) {
    if (window_) window_->glyphs_changed(code);
}

void GlyphCanvasRoot::update_bounds() {
    Glyph::update_bounds();
    if (window_) window_->glyphs_moved();
}

void GlyphCanvasRoot::damage_window(const QORRectangle& rect) {
    if (window_) window_->repaint(rect);
}

QORRectangle GlyphCanvasRoot::inq_window_rect() { return window_ ? window_->inq_visible_rect() : QORRectangle(); }

// Values that are not finite or a zoom out of range leave the view as it is. The view being left
// is what gets remembered, and a full history loses its oldest entry.
void GlyphCanvasRoot::set_view(double x, double y, double zoom, bool remember) {
    if (!std::isfinite(zoom) || zoom < 0.000001 || zoom > 1000000.0) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (std::fabs(x - origin_x_) < kViewTolerance && std::fabs(y - origin_y_) < kViewTolerance &&
        std::fabs(zoom_ - zoom) < kViewTolerance)
        return;
    if (remember) {
        if (history_.size() == kHistory) history_.pop_front();
        history_.push_back({origin_x_, origin_y_, zoom_});
    }
    origin_x_ = x;
    origin_y_ = y;
    zoom_ = zoom;
    update_camera();
}

void GlyphCanvasRoot::pan(double dx, double dy) {
    if (std::fabs(dx) < kViewTolerance && std::fabs(dy) < kViewTolerance) return;
    origin_x_ -= dx;
    origin_y_ -= dy;
    update_camera();
}

// Moves the camera but puts the origin back, so previews do not add up: 10 and then 15 show a
// shift of 15, not 25. A final pan makes the shift last.
void GlyphCanvasRoot::preview_pan(double dx, double dy) {
    const double x = origin_x_, y = origin_y_;
    origin_x_ -= dx;
    origin_y_ -= dy;
    update_camera();
    origin_x_ = x;
    origin_y_ = y;
}

// Sets the fields directly and not through set_view, so going back is not itself remembered.
bool GlyphCanvasRoot::previous_view() {
    if (history_.empty()) return false;
    const View v = history_.back();
    history_.pop_back();
    origin_x_ = v.x;
    origin_y_ = v.y;
    zoom_ = v.zoom;
    update_camera();
    return true;
}

void GlyphCanvasRoot::update_camera() {
    Matrix44 scale, translation;
    scale.set_scale(Vector2(zoom_, zoom_));
    translation.set_translation(Vector2(-origin_x_, -origin_y_));
    // The translation acts first, so a point p lands at zoom times (p - origin). The matrix must
    // be ready before the watchers are told, since GlyphCaptionGroup reads the root's transform in
    // that notice.
    camera_ = multiply(scale, translation);
    compute_bounds();
    notify_bounds_watchers();
    changed(2);
    damage_window(inq_window_rect());
}

void GlyphCanvasRoot::zoom_to_rect(const QORRectangle& canvas_rect, bool remember) {
    const Matrix44 inverse = inverse_or_identity(camera_, "Failed to invert camera transform");
    fit_rect(transform_rect(inverse, canvas_rect), remember);
}

// Takes the smaller ratio so that the whole rectangle fits, then centres it. A window of 800 by
// 600 and a rectangle of 100 by 50 centred on (50, 25) give zoom 8 and origin (0, -12.5), which
// puts the centre at (400, 300).
void GlyphCanvasRoot::fit_rect(const QORRectangle& r, bool remember) {
    const QORRectangle window = inq_window_rect();
    // A degenerate rectangle or window gives a zoom that set_view refuses.
    const double zoom = std::min(window.width() / r.width(), window.height() / r.height());
    const Vector2 centre = r.centre();
    set_view(centre.x - (window.width() / 2.0) / zoom, centre.y - (window.height() / 2.0) / zoom, zoom, remember);
}

void GlyphCanvasRoot::push_toolkit(GlyphToolkit* toolkit) { push_toolkit(toolkit, false); }

void GlyphCanvasRoot::push_toolkit(GlyphToolkit* toolkit, bool show_toolbar) {
    if (!toolkit) return;
    if (!toolkits_) toolkits_ = std::make_unique<GlyphToolkitPtrStack>();
    toolkits_->push(toolkit);
    install_toolkit(toolkit, show_toolbar);
}

GlyphToolkit* GlyphCanvasRoot::inq_toolkit() const {
    return toolkits_ && !toolkits_->is_empty() ? toolkits_->top() : nullptr;
}

bool GlyphCanvasRoot::can_pop_toolkit() const { return toolkits_ && toolkits_->size() > 1; }

// The last toolkit is never popped, which also ends the loop in pop_all_toolkits. leaving() is
// called while the toolkit is still on top, before the one beneath is installed.
bool GlyphCanvasRoot::pop_toolkit(bool show_toolbar) {
    if (!can_pop_toolkit()) return false;
    toolkits_->top()->leaving();
    toolkits_->pop();
    install_toolkit(toolkits_->top(), show_toolbar);
    return true;
}

void GlyphCanvasRoot::pop_all_toolkits(bool show_toolbar) {
    while (pop_toolkit(show_toolbar)) {
    }
}

void GlyphCanvasRoot::install_toolkit(GlyphToolkit* toolkit, bool show_toolbar) {
    QORWindow* window = window_ ? window_->inq_toolkit_window() : nullptr;
    if (!window || !toolkit) return;
    window->set_controller(toolkit);
    toolkit->attach_window(window);
    toolkit->select_default_tool();
    if (show_toolbar) toolkit->show_toolbar_state();
}
