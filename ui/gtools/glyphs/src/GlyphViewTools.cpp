/*
 * Turns pointer gestures in a glyph window into panning, zooming to a box and a rubber band. A
 * press opens a gesture, drags update it and a release ends it; a drag or release without a press
 * does nothing. The zoom and rubber band tools hold box_ only while a gesture runs, so its
 * presence is their state. Pan and zoom take window positions through the inverse camera transform
 * to get content coordinates.
 */
#include "GlyphViewTools.h"

#include "GlyphCanvasRoot.h"
#include "GlyphMatrix.h"
#include "GlyphPainter.h"
#include "GlyphToolkit.h"
#include "GraphicEvent.h"
#include "WindowCursors.h"

namespace {
constexpr int kPanCursor = 8, kZoomCursor = 7, kZoomLimitCursor = 10;

GlyphCanvasRoot* host_of(GlyphToolkit* toolkit) { return toolkit ? toolkit->inq_host() : nullptr; }

// Gives the identity when there is no host or the transform cannot be inverted, so callers can
// project points without checking.
Matrix44 camera_inverse(GlyphCanvasRoot* host) {
    return host ? inverse_or_identity(*host->inq_transform(), "Failed to invert camera transform") : Matrix44();
}

// The box the tool made at the press, started there.
std::unique_ptr<GlyphZoomBox> start_box(GlyphZoomBoxHost* host, const GraphicEvent& e) {
    auto box = std::make_unique<GlyphZoomBox>(host);
    box->start(e);
    return box;
}

// The damage request comes before the reset because it needs the box's rectangle; it asks for a
// repaint where the abandoned outline was.
void drop_box(std::unique_ptr<GlyphZoomBox>& box, GlyphZoomBoxHost& host) {
    if (box) host.damage(box->box());
    box.reset();
}
}  // namespace

// Changes the painter's matrix and grey level and does not put them back.
void draw_zoom_box(const GlyphZoomBox& box, GlyphPainter* painter) {
    if (!painter) return;
    // As the box draws itself on a canvas painter.
    painter->set_matrix_from(nullptr);
    painter->set_grey(0.2);
    painter->stroke_rect_canvas(box.box());
}

bool GlyphZoomBoxRoot::damage(const QORRectangle& r) {
    if (!host_) return false;
    QORRectangle grown = r;
    // The outline is one pixel wide on either side of the box.
    grown.inflate(2.0);
    host_->damage_window(grown);
    return true;
}

GlyphPanTool::GlyphPanTool(GlyphToolkit* toolkit) : GlyphTool(toolkit) { set_cursor(shared_cursor(kPanCursor)); }

void GlyphPanTool::on_press(GraphicEvent& e) {
    // Kept for the whole gesture, so both ends of the movement are measured by the same camera
    // even if it changes during the drag.
    inverse_at_press_ = camera_inverse(host_of(inq_toolkit()));
    press_point_ = e.position;
    pressed_ = true;
}

Vector2 GlyphPanTool::delta(const GraphicEvent& e) const {
    // Both points go through the same inverse, so the camera's translation cancels out: at scale
    // 2, moving from 100 to 120 gives 10.
    return project_point(inverse_at_press_, e.position) - project_point(inverse_at_press_, press_point_);
}

void GlyphPanTool::on_drag(GraphicEvent& e) {
    if (!pressed_) return;
    const Vector2 d = delta(e);
    // The movement is the total since the press, not the step since the last drag.
    if (GlyphCanvasRoot* host = host_of(inq_toolkit())) host->preview_pan(d.x, d.y);
}

void GlyphPanTool::on_release(GraphicEvent& e) {
    if (!pressed_) return;
    pressed_ = false;
    const Vector2 d = delta(e);
    if (GlyphCanvasRoot* host = host_of(inq_toolkit())) host->pan(d.x, d.y);
}

GlyphZoomViewWatcher::GlyphZoomViewWatcher(GlyphZoomTool* tool, GlyphCanvasRoot* host) : tool_(tool), host_(host) {
    if (host_) host_->add_bounds_watcher(this);
}

void GlyphZoomViewWatcher::notify() {
    if (!tool_ || !host_) return;
    tool_->set_cursor_by_zoom(host_->inq_zoom());
    tool_->update_cursor();
}

GlyphZoomTool::GlyphZoomTool(GlyphToolkit* toolkit) : GlyphTool(toolkit), box_host_(host_of(toolkit)) {
    set_cursor(shared_cursor(kZoomCursor));
}

GlyphZoomTool::~GlyphZoomTool() = default;

void GlyphZoomTool::set_cursor_by_zoom(double zoom) {
    set_cursor(shared_cursor(zoom >= GlyphToolkit::kMaxZoom ? kZoomLimitCursor : kZoomCursor));
}

void GlyphZoomTool::on_activate(ToolController&) {
    GlyphCanvasRoot* host = host_of(inq_toolkit());
    const bool at_limit = host && host->inq_zoom() >= GlyphToolkit::kMaxZoom;
    // The cursor depends only on which side of the limit the zoom lies, so 1.0 serves for every
    // zoom below it.
    set_cursor_by_zoom(at_limit ? GlyphToolkit::kMaxZoom : 1.0);
    status_message(at_limit ? "gtools/ZOOM_IN_LIMIT" : "gtools/ZOOM_IN");
    update_cursor();
    watcher_ = std::make_unique<GlyphZoomViewWatcher>(this, host);
}

void GlyphZoomTool::on_deactivate(ToolController&) {
    // The watcher lives only while the tool is active; left in place, it would go on setting this
    // tool's cursor when notified.
    watcher_.reset();
    drop_box(box_, box_host_);
    status_message(nullptr);
}

void GlyphZoomTool::on_press(GraphicEvent& e) { box_ = start_box(&box_host_, e); }

void GlyphZoomTool::on_drag(GraphicEvent& e) {
    if (box_) box_->drag(e);
}

void GlyphZoomTool::on_release(GraphicEvent& e) {
    if (!box_) return;
    box_->finish(e);
    // Read after finish and copied out before the box is destroyed.
    const QORRectangle r = box_->result().rect();
    box_.reset();
    GlyphCanvasRoot* host = host_of(inq_toolkit());
    if (!host) return;
    // The inverse is taken before the zoom changes the camera. At scale 2 without translation, a
    // box from 20 to 60 covers content from 10 to 30.
    const QORRectangle content = transform_rect(camera_inverse(host), r);
    if (!GlyphToolkit::zoom_in_to_rect(host, content)) status_message("gtools/ZOOM_IN_LIMIT");
    // Tested apart from the result above, since a zoom that succeeded may have just reached the
    // limit.
    if (host->inq_zoom() >= GlyphToolkit::kMaxZoom) {
        set_cursor_by_zoom(host->inq_zoom());
        update_event_cursor(e);
    }
}

void GlyphZoomTool::draw_feedback(GlyphPainter* painter) {
    if (box_) draw_zoom_box(*box_, painter);
}

GlyphRubberBandTool::GlyphRubberBandTool(GlyphToolkit* toolkit) : GlyphTool(toolkit), box_host_(host_of(toolkit)) {}

GlyphRubberBandTool::~GlyphRubberBandTool() = default;

void GlyphRubberBandTool::on_press(GraphicEvent& e) { box_ = start_box(&box_host_, e); }

void GlyphRubberBandTool::on_drag(GraphicEvent& e) {
    if (box_) box_->drag(e);
}

void GlyphRubberBandTool::on_release(GraphicEvent& e) {
    if (!box_) return;
    box_->finish(e);
    box_.reset();
}

// Handles a tool put away between press and release, when box_ is still set.
void GlyphRubberBandTool::on_deactivate(ToolController&) { drop_box(box_, box_host_); }

void GlyphRubberBandTool::draw_feedback(GlyphPainter* painter) {
    if (box_) draw_zoom_box(*box_, painter);
}
