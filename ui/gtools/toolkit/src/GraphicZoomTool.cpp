/*
 * Zooms a canvas in or out by a rubber band or a click. A press makes the band, drags stretch it,
 * and the release turns its rectangle into a new scale and origin; a band under two device pixels
 * either way counts as a click. Both tools share the band helpers, and deactivating a tool drops
 * an unfinished band and repaints the canvas.
 */
#include "GraphicZoomTool.h"

#include <algorithm>

#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "GraphicWindow.h"
#include "QORMessage.h"
#include "QORWindow.h"
#include "RubberBand.h"
#include "ToolController.h"
#include "WindowCursors.h"

namespace {
constexpr int kZoomCursor = 7, kZoomLimitCursor = 10;

GraphicCanvas* canvas_of(ToolController& controller) {
    auto* w = dynamic_cast<GraphicWindow*>(controller.window());
    return w ? w->canvas() : nullptr;
}

// A band cut short is repainted away.
void drop_band(std::unique_ptr<RubberBand>& band, ToolController& controller) {
    if (band)
        if (GraphicCanvas* c = canvas_of(controller)) c->damage();
    band.reset();
}

// Ends the band at the release and gives its rectangle; false without a band.
bool finish_band(std::unique_ptr<RubberBand>& band, const GraphicEvent& e, QORRectangle& r) {
    // Success means that the event has a canvas, which is why both release() methods use it
    // without a null check.
    if (!band || !GraphicEvent::canvas_of(e)) return false;
    band->finish(e);
    r = band->result().rect();
    band.reset();
    return true;
}

// Starts or drags the band; the band the tool owns is made at the press.
void band_event(std::unique_ptr<RubberBand>& band, const GraphicEvent& e) {
    if (e.kind == GraphicEvent::kButtonDown) {
        band = std::make_unique<RubberBand>();
        band->start(e);
    } else if (band) {
        band->drag(e);
    }
}
}  // namespace

GraphicZoomTool::GraphicZoomTool() { set_cursor(shared_cursor(kZoomCursor)); }
GraphicZoomTool::~GraphicZoomTool() = default;

// band_mode_ picks one of the two drawing hooks, so the band is drawn in prepare_overlay() or in
// draw_overlay(), not in both.
void GraphicZoomTool::prepare_overlay(GraphicCanvasPainter& painter) {
    if (!band_mode_ && band_) band_->draw(painter);
}

BoundRect GraphicZoomTool::overlay_bounds() { return band_ ? BoundRect(band_->rectangle()) : BoundRect(); }

void GraphicZoomTool::draw_overlay(GraphicCanvasPainter& painter) {
    if (band_mode_ && band_) band_->draw(painter);
}

// As an overlay the band needs no scene area repainted, hence the empty rectangle; otherwise the
// whole canvas is damaged.
void GraphicZoomTool::refresh_band(GraphicCanvas& c) {
    if (band_mode_)
        c.damage_rect(QORRectangle());
    else
        c.damage();
}

void GraphicZoomTool::press(GraphicEvent& e) {
    band_event(band_, e);
    if (GraphicCanvas* c = GraphicEvent::canvas_of(e)) refresh_band(*c);
}

void GraphicZoomTool::drag(GraphicEvent& e) {
    band_event(band_, e);
    if (GraphicCanvas* c = GraphicEvent::canvas_of(e)) refresh_band(*c);
}

void GraphicZoomTool::show_limit_cursor(GraphicCanvas& c) {
    set_cursor(shared_cursor(c.inq_scale() >= kMaxScale ? kZoomLimitCursor : kZoomCursor));
    if (QORWindow* w = c.inq_window()) w->update_cursor();
}

void GraphicZoomTool::release(GraphicEvent& e) {
    QORRectangle r;
    if (!finish_band(band_, e, r)) return;
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    const double s = c->inq_scale();
    if (s >= kMaxScale) {
        // The scale cannot grow further, but the finished band still has to be painted away.
        c->damage();
        return;
    }
    const Vector2 centre = r.centre();
    const double w = r.width(), h = r.height();
    const QORRectangle d = c->inq_device_rect();
    const double W = d.width(), H = d.height();
    // s * w is the band's width in device pixels. At scale 1 a 200 x 150 band in a 400 x 300
    // window gives min(2, 2) = 2; a click doubles the scale. The test also keeps a zero width or
    // height out of the division.
    double s2 = (s * w >= 2.0 && s * h >= 2.0) ? std::min(W / w, H / h) : 2.0 * s;
    if (s2 > kMaxScale) {
        s2 = kMaxScale;
        if (QORWindow* win = c->inq_window()) win->set_status_text(QORMessage("gtools/ZOOM_IN_LIMIT").text);
    }
    // The origin is placed so that the band's centre lands in the window's centre: centre x 200 at
    // scale 2 in a 400 wide window gives 200 - 100 = 100.
    c->set_view(centre.x - W / 2.0 / s2, centre.y - H / 2.0 / s2, s2, true);
    if (c->inq_scale() >= kMaxScale) show_limit_cursor(*c);
    c->damage();
}

void GraphicZoomTool::activate(ToolController& controller) {
    GraphicCanvas* c = canvas_of(controller);
    // The scale may already be at the limit from earlier zooming, so the cursor is chosen anew at
    // each activation.
    set_cursor(shared_cursor(c && c->inq_scale() >= kMaxScale ? kZoomLimitCursor : kZoomCursor));
    if (controller.window()) controller.window()->update_cursor();
    show_status("gtools/ZOOM_IN");
}

void GraphicZoomTool::deactivate(ToolController& controller) {
    drop_band(band_, controller);
    show_status_text(QORMessage(nullptr));
}

GraphicZoomOutTool::GraphicZoomOutTool() { set_cursor(shared_cursor(kZoomCursor)); }
GraphicZoomOutTool::~GraphicZoomOutTool() = default;

void GraphicZoomOutTool::prepare_overlay(GraphicCanvasPainter& painter) {
    if (band_) band_->draw(painter);
}

void GraphicZoomOutTool::press(GraphicEvent& e) {
    band_event(band_, e);
    if (GraphicCanvas* c = GraphicEvent::canvas_of(e)) c->damage();
}

void GraphicZoomOutTool::drag(GraphicEvent& e) {
    band_event(band_, e);
    if (GraphicCanvas* c = GraphicEvent::canvas_of(e)) c->damage();
}

void GraphicZoomOutTool::release(GraphicEvent& e) {
    QORRectangle r;
    if (!finish_band(band_, e, r)) return;
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    const double s = c->inq_scale();
    const Vector2 o = c->inq_origin(), centre = r.centre();
    const QORRectangle d = c->inq_device_rect();
    const double W = d.width(), H = d.height(), w = r.width(), h = r.height();
    // The band's share of the window scales the view down: at scale 4 a 50 x 37.5 band covers 200
    // x 150 of 400 x 300 pixels, so the result is 4 * 0.5 = 2. A smaller band zooms out further,
    // and a click halves the scale.
    double s2 = (s * w >= 2.0 && s * h >= 2.0) ? s * std::min(s * w / W, s * h / H) : s / 2.0;
    if (s2 < 1.0) s2 = 1.0;
    // Mixes the old and the new scale: only a click at the window centre
    // keeps its point in place.
    const double x = W / (2.0 * s) + o.x - s * (centre.x - o.x) / s2;
    const double y = H / (2.0 * s) + o.y - s * (centre.y - o.y) / s2;
    c->set_view(x, y, s2, true);
    c->damage();
}

void GraphicZoomOutTool::deactivate(ToolController& controller) { drop_band(band_, controller); }
