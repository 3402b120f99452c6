/*
 * Turns device events and repaint requests into calls on a tool controller and on a list of
 * graphics. Pointer events arrive in device coordinates, are mapped to world ones and go to the
 * event handler; a drag outside the view also scrolls it and is repeated by a timer shared by all
 * canvases. Changes of the view queue a repaint, and the redraw queue later calls draw_rect, which
 * draws background, grid and graphics and then the tool's overlay. Origin and scale are the state
 * behind every mapping, so they change before the damage is queued.
 */
#include "GraphicCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CanvasFillGraphic.h"
#include "CanvasRedrawQueue.h"
#include "DisplayGrid.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "CanvasOverlayTool.h"
#include "GraphicTool.h"
#include "GraphicWindow.h"
#include "KeyboardState.h"
#include "QORColour.h"
#include "QORTimer.h"
#include "QORWindow.h"
#include "ToolController.h"
#include "WindowCursors.h"
#include "WindowHost.h"

namespace {
// Answers true for each pair, with which add_graphic makes the ordered insert put a new graphic at
// the end of the list.
bool always_before(DisplayGraphic*, DisplayGraphic*) { return true; }

// Graphic windows reach their canvas through these; the first canvas fills them in.
void install_window_hooks() {
    GraphicCanvasHooks& hooks = graphic_canvas_hooks();
    // The update hook doubles as the mark that both are installed, so later canvases leave them as
    // they are.
    if (hooks.update) return;
    hooks.update = [](GraphicCanvas& c) { c.update(); };
    hooks.set_cursor = [](GraphicCanvas& c, const QORCursor* cursor) { c.show_cursor(cursor); };
}
}  // namespace

GraphicCanvas::GraphicCanvas() : display_list_(this), name_("GraphicCanvas") {
    install_window_hooks();
    // No background exists yet, so set_background queues no repaint. That matters here: a repaint
    // asks for the device rectangle, which is pure virtual and cannot be called while the base
    // class is under construction.
    set_background(new CanvasColourStyle());
    grid_ = new DisplayGrid();
    grid_->canvas_ = this;
}

GraphicCanvas::~GraphicCanvas() {
    forget_repeat(this);
    // A canvas that goes mid-drag gets no release: the application must not
    // stay in a drag that refuses every action.
    if (pointer_down_) set_app_pointer_down(false);
    // If drawing code deletes the canvas during a flush, this blanks its entry and the flush stops
    // using it.
    CanvasRedrawQueue::instance().remove(this);
    delete grid_;
    grid_ = nullptr;
    selection_.clear();
    display_list_.clear();
    scroller_.reset();
    custom_scroller_.reset();
    delete painter_;
    painter_ = nullptr;
    delete background_;
    background_ = nullptr;
    history_.clear();
    event_handler_ = nullptr;
}

void GraphicCanvas::update() {
    update_contents();
    if (!update_graphics_) return;
    // The next graphic is read after the update, so a graphic must not delete itself in its own
    // update.
    for (DisplayGraphic* g = display_list_.first(); g; g = g->next()) g->update();
    // Told once after the loop, when every graphic has its new state.
    display_list_.bounds_changed();
}

void GraphicCanvas::show_cursor(const QORCursor* cursor) {
    if (QORWindow* w = inq_window()) apply_window_cursor(w->platform_window(), cursor);
}

void GraphicCanvas::draw_grid(const QORRectangle& r) {
    if (grid_) grid_->draw(r);
}

QORColour GraphicCanvas::inq_default_background_colour() const { return QORColour(1.0, 1.0, 1.0); }

void GraphicCanvas::set_drawing(bool, const BoundRect*) {}

void GraphicCanvas::to_world(GraphicEvent& e) const { e.position = canvas_to_world(e.position); }

namespace {
// One repeat timer and one kept drag for the whole program: the last drag
// that left its view, re-sent while the pointer stays outside.
QORTimer* g_repeat_timer = nullptr;
// Set and cleared together with the timer, so a repeat knows which canvas to send the drag to.
GraphicCanvas* g_repeat_canvas = nullptr;
// Owned here, with its position kept in device coordinates.
GraphicEvent* g_kept_drag = nullptr;

void stop_repeat_timer() {
    delete g_repeat_timer;
    g_repeat_timer = nullptr;
    g_repeat_canvas = nullptr;
}

void drop_kept_drag() {
    delete g_kept_drag;
    g_kept_drag = nullptr;
}

int repeat_drag(void*) {
    if (!g_repeat_canvas || !g_kept_drag) return 0;
    // A copy: the drag may drop the kept event while it runs.
    GraphicEvent e = *g_kept_drag;
    // Takes the same path as a real drag, so each repeat scrolls again and renews or drops the
    // kept event.
    g_repeat_canvas->pointer_dragged(e);
    return 1;
}
}  // namespace

QORTimer_PBC* GraphicCanvas::repeat_timer() { return g_repeat_timer; }
const GraphicEvent* GraphicCanvas::kept_drag() { return g_kept_drag; }

void GraphicCanvas::forget_repeat(GraphicCanvas* canvas) {
    // No timer call and no kept drag may reach a canvas once it is gone.
    if (g_repeat_canvas == canvas) stop_repeat_timer();
    if (g_kept_drag && g_kept_drag->canvas == canvas) drop_kept_drag();
}

void GraphicCanvas::set_app_pointer_down(bool on) {
    if (WindowHost* host = window_host()) host->set_in_drag(on);
}

void GraphicCanvas::pointer_pressed(GraphicEvent& e) {
    // Kept in device coordinates, before the event is converted, because constrain_drag compares
    // it with device positions.
    press_point_ = e.position;
    to_world(e);
    if (ToolController* h = inq_event_handler()) {
        // The first press of a double click set the flag; the handler sees
        // the second one as a fresh press.
        if (e.click_count == 2) set_app_pointer_down(false);
        h->button_down(e);
    }
    // Both flags are set after the handler has seen the press, so actions it starts from
    // button_down are not yet refused as part of a drag.
    set_app_pointer_down(true);
    pointer_down_ = true;
    // Taken last, so it includes any change of view that the handler made on the press.
    record_world_rect();
}

void GraphicCanvas::pointer_dragged(GraphicEvent& e) {
    // A drag without a press on this canvas is ignored, which also stops a late repeat after the
    // release.
    if (!pointer_down_) return;
    constrain_drag(e);
    // Saved after the constraint and before the mapping. The repeat needs the device position: the
    // same pixel maps to a new world point once the view has moved, so the scrolling goes on. At
    // scale 1, a pointer 20 pixels beyond the edge moves the view by another 20 at each repeat.
    const Vector2 device = e.position;
    to_world(e);
    // The pointer is back inside or scrolling is off, so nothing is left to repeat.
    if (!auto_scroll(e)) {
        stop_repeat_timer();
        drop_kept_drag();
    } else {
        if (!g_repeat_timer) {
            g_repeat_timer = new QORTimer(repeat_drag, nullptr);
            g_repeat_timer->start(0.3333);
        }
        g_repeat_canvas = this;
        // Copying from the kept event itself would read it after its deletion, hence the test.
        if (g_kept_drag != &e) {
            delete g_kept_drag;
            g_kept_drag = new GraphicEvent(e);
        }
        g_kept_drag->position = device;
    }
    if (ToolController* h = inq_event_handler()) h->drag(e);
    // Repaints at once, so the picture follows the pointer without waiting for the next update of
    // all windows.
    CanvasRedrawQueue::instance().flush();
}

void GraphicCanvas::pointer_released(GraphicEvent& e) {
    // Stopped before the test below, so that a release without a press ends the repeat too.
    stop_repeat_timer();
    if (!pointer_down_) return;
    constrain_drag(e);
    to_world(e);
    auto_scroll(e);
    // Cleared before the handler is called, so that actions it starts on the release are not
    // refused as part of a drag.
    set_app_pointer_down(false);
    pointer_down_ = false;
    if (ToolController* h = inq_event_handler()) h->button_up(e);
}

bool GraphicCanvas::constrain_drag(GraphicEvent& e) const {
    if (!(e.modifiers & 1)) return false;
    ToolController* h = inq_event_handler();
    CanvasOverlayTool* tool = CanvasOverlayTool::of(h);
    if (!tool || !tool->constrains_drags()) return false;
    const Vector2 d(e.position.x - press_point_.x, e.position.y - press_point_.y);
    double a = std::atan2(d.y, d.x) * 180.0 / std::numbers::pi;
    // Opposite directions share one line, so the angle is folded into 0 to 180 degrees.
    if (a < 0) a += 180.0;
    // Rounds to the nearest multiple of 45 degrees. A move of (10, 8) has an angle of about 38.7,
    // which gives 1 and ends at (10, 10) from the press point; (-10, 8) has 141.3, which gives 3
    // and ends at (-10, 10). Both 0 and 4 are horizontal and fall to the default. The diagonals
    // take their length from the x distance.
    switch (int(a / 45.0 + 0.5)) {
    case 1: e.position = Vector2(press_point_.x + d.x, press_point_.y + d.x); break;
    case 2: e.position = Vector2(press_point_.x, e.position.y); break;
    case 3: e.position = Vector2(press_point_.x + d.x, press_point_.y - d.x); break;
    default: e.position = Vector2(e.position.x, press_point_.y); break;
    }
    return true;
}

bool GraphicCanvas::auto_scroll(const GraphicEvent& e) {
    if (!auto_scroll_) return false;
    const QORRectangle w = inq_world_rect();
    const Vector2 p = e.position;
    if (w.contains(p)) return false;
    double dx = 0, dy = 0;
    // The step is the distance beyond the nearer edge. With a view from 0 to 100 and a point at
    // 120, dx is 20 and the view becomes 20 to 120, with the point on its edge.
    if (p.x <= w.min_x()) dx = p.x - w.min_x();
    else if (p.x >= w.max_x()) dx = p.x - w.max_x();
    if (p.y <= w.min_y()) dy = p.y - w.min_y();
    else if (p.y >= w.max_y()) dy = p.y - w.max_y();
    // Called before the test for a zero step, so an override must accept (0, 0).
    will_auto_scroll(Vector2(dx, dy));
    if (dx == 0 && dy == 0) return false;
    set_origin(origin_x_ + dx, origin_y_ + dy);
    // Passes the new lower corner of the view, worked out from the rectangle read before the move.
    auto_scrolled(Vector2(w.min_x() + dx, w.min_y() + dy));
    return true;
}

void GraphicCanvas::pointer_moved(GraphicEvent& e) {
    to_world(e);
    if (ToolController* h = inq_event_handler()) h->pointer_move(e);
}

void GraphicCanvas::wheel_turned(GraphicEvent& e) {
    to_world(e);
    if (ToolController* h = inq_event_handler()) h->wheel(e);
}

void GraphicCanvas::pointer_left() {
    if (ToolController* h = inq_event_handler()) h->pointer_leave();
}

bool GraphicCanvas::key_pressed(GraphicKeyEvent& e) {
    ToolController* h = inq_event_handler();
    // Without a handler the key counts as not handled.
    return h ? h->key_down(e) : false;
}

bool GraphicCanvas::key_released(GraphicKeyEvent& e) {
    ToolController* h = inq_event_handler();
    return h ? h->key_up(e) : false;
}

void GraphicCanvas::modifiers_changed(GraphicKeyEvent& e) {
    if (ToolController* h = inq_event_handler()) h->modifier_change(e);
}

// Draws immediately and bypasses the queue.
void GraphicCanvas::redraw() { draw_rect(inq_world_rect()); }

void GraphicCanvas::draw_rect(const QORRectangle& r) {
    const BoundRect area(r);
    const QORRectangle visible = inq_world_rect();
    if (!area.is_empty() && r.overlaps(visible)) {
        // With full redraw on, any damage that touches the view repaints all that is visible.
        const QORRectangle a = full_redraw_ ? visible : r.intersection(visible);
        if (scroller_) scroller_->update_scroll_bars();
        if (grid_) grid_->update_spacing();
        draw_background(a);
        draw_graphics(a);
    }
    // Recorded in device coordinates even when nothing was visible to draw. It grows over the
    // redraws that return early below and is used up by the next one that draws an overlay.
    pending_area_.unite(device_bound_rect_from_world(area));

    CanvasOverlayTool* tool = CanvasOverlayTool::of(inq_event_handler());
    if (!tool || !painter_) {
        clear_overlay();
        return;
    }
    // Comes before has_overlay and overlay_bounds, so the tool can work out what it will draw
    // before it is asked.
    tool->prepare_overlay(*painter_);
    if (!tool->has_overlay()) {
        clear_overlay();
        return;
    }
    BoundRect overlay = device_bound_rect_from_world(tool->overlay_bounds());
    // Two device units of margin on each side; an empty overlay stays empty.
    if (!overlay.is_empty()) overlay.inflate(2.0);
    BoundRect whole = overlay;
    // The old overlay's area is included so that it is wiped where the new one does not cover it.
    // For an overlay that moved from 0..10 to 20..30 along x, the area spans 0..30 before the
    // margin.
    whole.unite(overlay_area_);
    whole.unite(pending_area_);
    overlay_area_ = overlay;
    pending_area_ = BoundRect();
    set_drawing(true, &whole);
    tool->draw_overlay(*painter_);
    // Must follow each switch to the overlay, or later scene drawing would land on the wrong
    // surface.
    set_drawing(false, nullptr);
}

void GraphicCanvas::draw_background(const QORRectangle& r) {
    if (background_) background_->draw(r);
    if (grid_ && grid_->is_visible()) draw_grid(r);
}

void GraphicCanvas::draw_graphics(const QORRectangle& r) {
    ToolController* handler = inq_event_handler();
    GraphicTool* tool = GraphicTool::of(handler);
    for (DisplayGraphic* g = display_list_.first(); g; g = g->next()) {
        // Graphics drawn in passes get both passes without a bounds test here, so they have to
        // deal with the rectangle themselves; the others are skipped when they lie outside it.
        if (g->draws_in_passes()) {
            g->draw_pass(r, tool, true);
            g->draw_pass(r, tool, false);
        } else if (g->inq_bounds_rect().overlaps(r)) {
            g->draw(r);
        }
    }
}

// Draws the scene into the painter's given area without clipping to the view and without the tool
// overlay.
void GraphicCanvas::draw_contents(const QORRectangle& r) {
    if (painter_) painter_->set_drawing_area(r);
    draw_background(r);
    draw_graphics(r);
}

void GraphicCanvas::clear_overlay() {
    set_drawing(true, nullptr);
    if (painter_) painter_->clear();
    set_drawing(false, nullptr);
}

void GraphicCanvas::set_view(double x, double y, double scale, bool remember) {
    if (remember) {
        // Holds ten views: an eleventh drops the oldest.
        if (history_.size() == kViewHistory) history_.pop_front();
        history_.push_back({origin_x_, origin_y_, scale_});
    }
    // Each setter queues a repaint if its value changed. The second one adds the area seen with
    // both values in place, so the union covers the final view.
    set_origin(x, y);
    set_scale(scale);
}

bool GraphicCanvas::previous_view() {
    if (history_.empty()) return false;
    const View v = history_.back();
    history_.pop_back();
    // Written directly rather than through the setters, so the caller has to ask for the repaint.
    origin_x_ = v.x;
    origin_y_ = v.y;
    scale_ = v.scale;
    return true;
}

void GraphicCanvas::clear_view_history() { history_.clear(); }

void GraphicCanvas::set_scroller(ScrollBinder* scroller) {
    // Setting the same binder again must not reach the reset, which would delete it. Null passes
    // the test and removes both binders.
    if (scroller && scroller == scroller_.get()) return;
    custom_scroller_.reset();
    scroller_.reset(scroller);
}

void GraphicCanvas::set_custom_scroller(ScrollBinder* scroller) {
    if (scroller && scroller == custom_scroller_.get()) return;
    scroller_.reset();
    custom_scroller_.reset(scroller);
}

void GraphicCanvas::set_origin(double x, double y) {
    // The tolerance is in world units, so it shrinks with the scale: at scale 10 it is 0.0001,
    // which is still a thousandth of a pixel.
    const double tol = 0.001 / scale_;
    if (std::fabs(origin_x_ - x) > tol || std::fabs(origin_y_ - y) > tol) {
        origin_x_ = x;
        origin_y_ = y;
        damage();
    }
}

void GraphicCanvas::set_scale(double scale) {
    // A scale that is not a positive finite number would make every mapping
    // meaningless; it is not taken.
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    if (std::fabs(scale - scale_) > 0.0001) {
        scale_ = scale;
        damage();
    }
}

void GraphicCanvas::fit_world_rect(const QORRectangle& world) {
    const QORRectangle device = inq_device_rect();
    if (!(world.width() > 0.0) || !(world.height() > 0.0)) return;
    // The smaller scale lets both sides fit. A world rectangle of 50 x 50 in a device area of 200
    // x 100 gives 4 and 2, so 2 is used; the view is then 100 x 50 in world units, with 25 spare
    // on the left and right.
    const double scale = std::min(device.width() / world.width(), device.height() / world.height());
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    const Vector2 centre = world.centre();
    // Half the view's world size is taken off the centre to get the origin. The view before it is
    // not remembered.
    set_view(centre.x - device.width() / (2.0 * scale), centre.y - device.height() / (2.0 * scale), scale, false);
}

// A fixed distance of about 5.1 pixels (the root of 26), turned into world units. At scale 2 the
// result is 6.5, a radius of about 2.55.
double GraphicCanvas::inq_pick_tolerance_squared() const { return 26.0 / (scale_ * scale_); }

void GraphicCanvas::reset_background() { set_background(new CanvasColourStyle(inq_default_background_colour())); }

void GraphicCanvas::begin_printing(void* context) {
    // A second begin keeps the first context until end_printing.
    if (printing_) return;
    printing_ = true;
    print_context_ = context;
    if (painter_) painter_->set_print_context(context);
}

void GraphicCanvas::end_printing() {
    if (!printing_) return;
    if (painter_) painter_->set_print_context(nullptr);
    print_context_ = nullptr;
    printing_ = false;
}

void GraphicCanvas::add_graphic(DisplayGraphic* g) {
    if (g) display_list_.insert_ordered(g, &always_before);
}

void GraphicCanvas::remove_graphic(DisplayGraphic* g) {
    if (g) display_list_.remove(g);
}

void GraphicCanvas::detach_graphic(DisplayGraphic* g) {
    if (g) display_list_.unlink(g);
}

void GraphicCanvas::clear_graphics() { display_list_.clear(); }

void GraphicCanvas::set_background(DisplayGraphic* g) {
    // Setting the same graphic again must not delete it.
    if (g == background_) return;
    if (background_) {
        damage();
        delete background_;
    }
    background_ = g;
    if (g) g->canvas_ = this;
}

void GraphicCanvas::set_device_width(double w) {
    const QORRectangle r = inq_device_size_rect();
    // Only the right edge moves; the lower corner and the height stay.
    set_device_rect(QORRectangle(r.inq_min(), Vector2(r.min_x() + w, r.max_y())));
}

void GraphicCanvas::set_device_height(double h) {
    const QORRectangle r = inq_device_size_rect();
    set_device_rect(QORRectangle(r.inq_min(), Vector2(r.max_x(), r.min_y() + h)));
}

void GraphicCanvas::damage() { CanvasRedrawQueue::instance().add_canvas(this); }

void GraphicCanvas::damage_rect(const QORRectangle& world) { CanvasRedrawQueue::instance().add_rect(this, world); }

void GraphicCanvas::damage_bound_rect(const BoundRect& world) {
    CanvasRedrawQueue::instance().add_bound_rect(this, world);
}

QORRectangle GraphicCanvas::inq_world_rect() const { return world_rect_from_device(inq_device_rect()); }

QORRectangle GraphicCanvas::world_rect_from_device(const QORRectangle& r) const {
    // Mapping the two corners is enough: the scale is positive and no axis is flipped, so the
    // minimum stays the minimum.
    return QORRectangle(canvas_to_world(r.inq_min()), canvas_to_world(r.inq_max()));
}

QORRectangle GraphicCanvas::device_rect_from_world(const QORRectangle& r) const {
    return QORRectangle(world_to_canvas(r.inq_min()), world_to_canvas(r.inq_max()));
}

BoundRect GraphicCanvas::device_bound_rect_from_world(const BoundRect& r) const {
    BoundRect out;
    // An empty area has no rectangle to map and stays empty.
    if (!r.is_empty()) out.unite_rect(device_rect_from_world(r.rect()));
    return out;
}

void GraphicCanvas::canvas_to_world(double& x, double& y) const {
    // The inverse of world_to_canvas, so the two must change together. With origin 10 and scale 2,
    // device 30 is world 25, and (25 - 10) x 2 is 30 again.
    x = x / scale_ + origin_x_;
    y = y / scale_ + origin_y_;
}

void GraphicCanvas::world_to_canvas(double& x, double& y) const {
    x = (x - origin_x_) * scale_;
    y = (y - origin_y_) * scale_;
}

Vector2 GraphicCanvas::canvas_to_world(const Vector2& p) const {
    Vector2 q = p;
    canvas_to_world(q.x, q.y);
    return q;
}

Vector2 GraphicCanvas::world_to_canvas(const Vector2& p) const {
    Vector2 q = p;
    world_to_canvas(q.x, q.y);
    return q;
}

void GraphicCanvas::select(DisplayGraphic* g) {
    // Keeps each graphic in the selection at most once, which is why deselect may stop at its
    // first match.
    if (g && !is_selected(g)) selection_.push_back(g);
}

void GraphicCanvas::deselect(DisplayGraphic* g) {
    for (auto it = selection_.begin(); it != selection_.end(); ++it)
        if (*it == g) {
            selection_.erase(it);
            return;
        }
}

void GraphicCanvas::clear_selection() {
    // A graphic told of its deselection may change the selection itself.
    const std::vector<DisplayGraphic*> was = selection_;
    for (DisplayGraphic* g : was) g->deselected();
    // Comes after the calls, so it also drops whatever a graphic selected while it was being told.
    selection_.clear();
}

bool GraphicCanvas::is_selected(const DisplayGraphic* g) const {
    for (const DisplayGraphic* s : selection_)
        if (s == g) return true;
    return false;
}

ToolController* GraphicCanvas::inq_event_handler() const {
    if (event_handler_) return event_handler_;
    if (QORWindow* w = inq_window()) return w->controller();
    return nullptr;
}

void GraphicCanvas::set_tool(ControllerTool* tool) {
    // The tool is handed over in both cases, so the caller must not use or delete it afterwards.
    if (ToolController* h = inq_event_handler())
        h->set_tool(tool);
    else
        delete tool;
}

DisplayGraphic* GraphicCanvas::snap_point(Vector2& p, int modifiers) {
    if (modifiers & (held_keys::kShift | held_keys::kRightAlt)) return nullptr;
    for (DisplayGraphic* g = display_list_.first(); g; g = g->next())
        if (g->snap_point(p)) return g;
    // The grid may move the point although null is returned, so null does not mean that the point
    // is unchanged.
    if (grid_ && grid_->is_snap()) p = grid_->snap(p);
    return nullptr;
}

int GraphicCanvas::notify_client() { return client_ ? client_->canvas_changed() : 0; }

void GraphicCanvas::set_painter(GraphicCanvasPainter* painter) {
    // Without this test, setting the same painter again would delete it and keep the dead pointer.
    if (painter == painter_) return;
    delete painter_;
    painter_ = painter;
}

void clear_selection_of(GraphicCanvas* canvas) {
    if (canvas) canvas->clear_selection();
}

void select_on(GraphicCanvas* canvas, DisplayGraphic* g) {
    if (canvas) canvas->select(g);
}

void deselect_on(GraphicCanvas* canvas, DisplayGraphic* g) {
    if (canvas) canvas->deselect(g);
}

DisplayGraphic* GraphicCanvasSelectionIt::next() {
    const int n = static_cast<int>(canvas_.selection_.size());
    if (index_ + 1 >= n) {
        // Parks the index past the end, so deselect_current does nothing once the walk is over.
        index_ = n;
        return nullptr;
    }
    return canvas_.selection_[static_cast<std::size_t>(++index_)];
}

void GraphicCanvasSelectionIt::deselect_current() {
    const int n = static_cast<int>(canvas_.selection_.size());
    if (index_ < 0 || index_ >= n) return;
    DisplayGraphic* g = canvas_.selection_[static_cast<std::size_t>(index_)];
    canvas_.selection_.erase(canvas_.selection_.begin() + index_);
    // Steps back so that next lands on the follower. With a, b and c selected and b current at 1,
    // the erase leaves a and c, the index becomes 0 and next returns c at 1.
    --index_;
    // Told after the erase, so the graphic already finds itself out of the selection;
    // clear_selection tells its graphics while they are still in it.
    g->deselected();
}
