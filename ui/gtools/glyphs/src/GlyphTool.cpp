/*
 * Provides what the glyph tools share: sending events to their handlers, snapping points, and
 * passing on status and cursor updates. The public entry points record the kind of event and then
 * call the matching on_ handler, with pointer positions converted to local coordinates where the
 * tool wants them. Snapping tries the remembered anchor first and then the glyphs, and keeps the
 * outcome in shared members.
 */
#include "GlyphTool.h"

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphRedrawQueue.h"
#include "GlyphToolkit.h"
#include "GlyphTreeWalker.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QORMessage.h"
#include "QORWindow.h"

// Until remember_event_point is called, the anchor is the origin.
GlyphTool::GlyphTool(GlyphToolkit* toolkit) : toolkit_(toolkit), anchor_(0.0, 0.0) {}

GlyphTool::~GlyphTool() = default;

bool GlyphTool::snap(Vector2& point, const GraphicEvent& e) {
    if ((e.modifiers & held_keys::kRightAlt) || !snapping_enabled_) {
        snapped_glyph_ = nullptr;
        snapped_ = false;
        return false;
    }
    // The order matters: near the anchor no glyph is asked, and the point goes back exactly to
    // where it started.
    if (snap_to_anchor(point, e) || snap_to_graphic(point, e)) {
        status_message("gtools/SNAP_TO");
        snapped_ = true;
        return true;
    }
    snapped_glyph_ = nullptr;
    snapped_ = false;
    return false;
}

bool GlyphTool::snap_to_anchor(Vector2& point, const GraphicEvent&) {
    const double dx = point.x - anchor_.x, dy = point.y - anchor_.y;
    // The limit is a squared distance, so the radius is 2, exclusive: an offset of (1, 1) gives 2
    // and snaps, (2, 0) gives 4 and does not.
    if (dx * dx + dy * dy >= 4.0) return false;
    point = anchor_;
    snapped_glyph_ = nullptr;
    return true;
}

// Takes the first glyph in walk order that accepts the point, not the nearest. Shift rules out
// glyphs but leaves the anchor working.
bool GlyphTool::snap_to_graphic(Vector2& point, const GraphicEvent& e) {
    snapped_glyph_ = nullptr;
    if (e.modifiers & (held_keys::kShift | held_keys::kRightAlt)) return false;
    GlyphCanvasRoot* host = toolkit_ ? toolkit_->inq_host() : nullptr;
    if (!host) return false;
    for (GlyphTreeWalker walk(host, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
        if (walk.current()->snap_point(point)) {
            snapped_glyph_ = walk.current()->inq_current();
            return true;
        }
    }
    return false;
}

void GlyphTool::route(GraphicEvent& e, int kind, Handler handler) {
    last_kind_ = kind;
    if (uses_canvas_coordinates() || !toolkit_) {
        (this->*handler)(e);
        return;
    }
    // The handler works on a copy, so its changes to a converted event do not reach the caller.
    GraphicEvent local = e;
    local.position = toolkit_->inq_glyph_canvas()->canvas_to_local(e.position);
    (this->*handler)(local);
}

void GlyphTool::press(GraphicEvent& e) { route(e, kPressed, &GlyphTool::on_press); }

void GlyphTool::drag(GraphicEvent& e) {
    route(e, kDragged, &GlyphTool::on_drag);
    // Redraws at once, so the dragged glyphs keep up with the pointer.
    GlyphRedrawQueue::instance().flush();
}

void GlyphTool::release(GraphicEvent& e) { route(e, kReleased, &GlyphTool::on_release); }

void GlyphTool::move(GraphicEvent& e) { route(e, kMoved, &GlyphTool::on_move); }

void GlyphTool::activate(ToolController& controller) {
    last_kind_ = kActivated;
    on_activate(controller);
}

void GlyphTool::deactivate(ToolController& controller) {
    last_kind_ = kDeactivated;
    on_deactivate(controller);
}

void GlyphTool::controller_changed(ToolController& controller) {
    last_kind_ = kControllerChanged;
    on_controller_call(controller);
}

void GlyphTool::modifiers_changed(GraphicKeyEvent& e) {
    last_kind_ = kModifiers;
    on_modifiers_changed(e);
    GlyphRedrawQueue::instance().flush();
}

// GlyphSelectionTool has its own version that sets the same flag; a new override has to do so too,
// or right Alt is still caught by snap but the flag goes stale.
void GlyphTool::on_modifiers_changed(GraphicKeyEvent& e) {
    snapping_enabled_ = !(e.modifiers & held_keys::kRightAlt);
}

bool GlyphTool::key_down(GraphicKeyEvent& e) {
    last_kind_ = kKey;
    return on_key_down(e);
}

bool GlyphTool::key_up(GraphicKeyEvent& e) {
    last_kind_ = kKey;
    return on_key_up(e);
}

void GlyphTool::status_message(const char* key) {
    if (toolkit_) toolkit_->status_message(key);
}

void GlyphTool::status_text(const QORMessage& message) {
    if (toolkit_) toolkit_->status_text(message);
}

void GlyphTool::update_cursor() {
    if (QORWindow_PBC* w = toolkit_ ? toolkit_->window() : nullptr) w->update_cursor();
}

void GlyphTool::update_event_cursor(const GraphicEvent& e) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    if (QORWindow* w = c ? c->inq_window() : nullptr) w->update_cursor();
}

// Makes the event position the anchor for later snaps. It counts as snapped, though to no glyph.
void GlyphTool::remember_event_point(const GraphicEvent& e) {
    anchor_ = e.position;
    snapped_ = true;
    snapped_glyph_ = nullptr;
}
