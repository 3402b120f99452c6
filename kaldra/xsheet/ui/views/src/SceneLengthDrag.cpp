/*
 * Lets the user drag the end-of-scene line to change the number of frames. Each update turns the
 * drag offset into a frame change, shows the resulting length in the window's status line and
 * moves a marker; only finish() asks the host to set the length. The marker draws the old and new
 * end lines and damages its bounds before and after each move.
 */
#include "SceneLengthDrag.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "QORString.h"
#include "QORWindow.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

SceneEndMarker::SceneEndMarker(GraphicCanvas* canvas, const Vector2& at, double width)
    : position_(at), width_(width), start_y_(at.y), canvas_(canvas) {
    update_bounds();
}

void SceneEndMarker::update_bounds() {
    const QORRectangle visible = canvas_ != nullptr ? canvas_->inq_world_rect() : QORRectangle();
    // The arguments run bottom, left, top, right. The box spans both lines, each 2 units thick
    // below its y, and the full visible width.
    bounds() = QORRectangle(std::min(position_.y, start_y_) - 2.0, visible.min_x(), std::max(position_.y, start_y_),
                            visible.max_x());
}

void SceneEndMarker::move_to(const Vector2& at, double width) {
    if (canvas_ != nullptr) canvas_->damage_rect(bounds());
    position_ = at;
    width_ = width;
    update_bounds();
    if (canvas_ != nullptr) canvas_->damage_rect(bounds());
}

void SceneEndMarker::draw_on(GraphicCanvasPainter& p) const {
    p.set_grey(0.5);
    p.fill_rectangle(position_.x, start_y_ - 2.0, width_, 2.0);
    p.set_colour(0.0, 0.0, 1.0);
    p.fill_rectangle(position_.x, position_.y - 2.0, width_, 2.0);
}

// The first frame shown at the start is kept so that update() can count the rows scrolled since.
SceneLengthDrag::SceneLengthDrag(GraphicCanvas* canvas, XSheetView* view, const Vector2&)
    : canvas_(canvas), view_(view), start_y_(0.0), first_frame_(view != nullptr ? view->inq_first_frame() : 1) {
    start_y_ = line_y(view != nullptr ? view->inq_frame_count() : 0);
    const QORRectangle b = view != nullptr ? view->bounds() : QORRectangle();
    marker_ = std::make_unique<SceneEndMarker>(canvas, Vector2(b.min_x(), start_y_), b.width());
}

SceneLengthDrag::~SceneLengthDrag() {
    // Damages the marker's area so that its lines vanish with the drag.
    if (canvas_ != nullptr && marker_ != nullptr) canvas_->damage_rect(marker_->bounds());
}

double SceneLengthDrag::line_y(int frames) const {
    if (view_ == nullptr) return 0.0;
    const double h = view_->inq_row_height();
    return view_->bounds().max_y() - (view_->inq_header_rows() + frames - view_->inq_first_frame() + 1) * h;
}

std::string SceneLengthDrag::status_text(int frames) {
    return "Changing Scene Length to " + std::to_string(frames) + " Frames\n";
}

void SceneLengthDrag::update(const Vector2& offset) {
    if (view_ == nullptr) return;
    // y falls downwards, so an offset of -16 with 10-unit rows gives (16 + 5) / 10 = 2.1, cut to 2
    // more frames.
    const double h = view_->inq_row_height();
    // More than half a row down adds a frame; frames scrolled by auto-scroll count too.
    change_ = static_cast<int>(std::trunc((-offset.y + h / 2.0) / h)) + (view_->inq_first_frame() - first_frame_);
    const int n = std::max(1, view_->inq_frame_count() + change_);
    const std::string text = status_text(n);
    if (text != shown_) {
        if (QORWindow* w = canvas_ != nullptr ? canvas_->inq_window() : nullptr) w->set_status_text(QORString(text.c_str()));
        shown_ = text;
    }
    const QORRectangle& b = view_->bounds();
    marker_->move_to(Vector2(b.min_x(), line_y(n)), b.width());
}

void SceneLengthDrag::finish() {
    if (QORWindow* w = canvas_ != nullptr ? canvas_->inq_window() : nullptr) w->set_status_text(QORString(""));
    shown_.clear();
    if (change_ != 0 && view_ != nullptr) set_scene_length(view_->inq_frame_count() + change_);
}

bool SceneLengthDrag::set_scene_length(int frames) {
    XSheetViewHost* host = view_ != nullptr ? view_->inq_host() : nullptr;
    if (host == nullptr || !host->set_scene_length(frames)) return false;
    view_->refresh();
    return true;
}
