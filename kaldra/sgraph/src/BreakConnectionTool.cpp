/*
 * Breaks wires, either the ones under the pointer or those a rubber band touches. A press selects
 * the wires near the pointer and starts a band if there are none; drags then retest the wires or
 * stretch the band, and the release cuts what is selected. The wires' own selection flags carry
 * the choice from one event to the next, and wire_under_pointer_ tells break_selected() whether
 * there is anything to cut. Cuts are made as changes, which go to the graph if the manager has
 * one.
 */
#include "BreakConnectionTool.h"

#include <cmath>

#include "AlertHandler.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CanvasRedrawQueue.h"
#include "ConnectionGlyph.h"
#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "NodeGlyph.h"
#include "NodeQueries.h"
#include "QORCursor.h"
#include "QORMessage.h"
#include "RubberBand.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"

BreakConnectionTool::BreakConnectionTool(GraphicCanvas* canvas, SceneGraphGlyphManager* manager)
    : canvas_(canvas), manager_(manager) {
    set_cursor(cursor_for_type(kCursorType));
}

BreakConnectionTool::~BreakConnectionTool() = default;

void BreakConnectionTool::draw_overlay(GraphicCanvasPainter& painter) {
    if (band_active_ && band_) band_->draw(painter);
}

std::vector<ConnectionGlyph*> BreakConnectionTool::wires() const {
    std::vector<ConnectionGlyph*> out;
    if (canvas_ == nullptr) return out;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next()) {
        auto* g = dynamic_cast<SceneGraphGlyph*>(d);
        // The kind id must match exactly, which is what makes the static cast valid.
        if (g != nullptr && g->kind_id() == ConnectionGlyph::static_kind_id()) out.push_back(static_cast<ConnectionGlyph*>(g));
    }
    return out;
}

void BreakConnectionTool::test_wires(const Vector2& p) {
    // The canvas gives the tolerance squared, while near() takes a distance: 9 becomes 3.
    const double tolerance = std::sqrt(canvas_->inq_pick_tolerance_squared());
    wire_under_pointer_ = false;
    for (ConnectionGlyph* w : wires()) {
        // Hidden wires are never near, so one that was selected loses its selection here.
        const bool near = !w->is_hidden() && w->near(p, tolerance);
        wire_under_pointer_ = wire_under_pointer_ || near;
        if (near != w->is_selected()) {
            w->set_selected(near);
            damage_.unite(BoundRect(w->bounds()));
        }
        w->after_move();
    }
}

void BreakConnectionTool::press(GraphicEvent& e) {
    if (canvas_ == nullptr) return;
    band_active_ = false;
    press_point_ = current_point_ = e.position;
    damage_ = BoundRect();
    test_wires(e.position);
    if (!wire_under_pointer_) {
        band_ = std::make_unique<RubberBand>();
        band_->start(e);
        band_active_ = true;
    }
    // The old selection is redrawn too, except when a band starts with modifier bit 1 held.
    if (!(band_active_ && (e.modifiers & 1) != 0)) {
        for (DisplayGraphic* g : canvas_->inq_selection()) damage_.unite(BoundRect(g->bounds()));
    }
    if (!damage_.is_empty()) canvas_->damage_bound_rect(damage_);
    damage_ = BoundRect();
    for (DisplayGraphic* g : canvas_->inq_selection()) damage_.unite(BoundRect(g->bounds()));
    // With this set, release() skips the partial damage and relies on damaging the whole canvas.
    first_damage_done_ = true;
}

void BreakConnectionTool::drag(GraphicEvent& e) {
    if (canvas_ == nullptr) return;
    // The offset runs from the previous event, not from the press.
    drag_offset_ = e.position - current_point_;
    current_point_ = e.position;
    // A band chooses its wires at the release; without one the wire under
    // the pointer is the one to break.
    if (!band_active_) test_wires(e.position);
    for (DisplayGraphic* g : canvas_->inq_selection()) g->damage();
    if (band_active_ && band_) {
        band_->drag(e);
        // The band is redrawn at once, so that it keeps up with the pointer.
        canvas_->damage();
        CanvasRedrawQueue::instance().flush();
    }
}

void BreakConnectionTool::release(GraphicEvent& e) {
    if (canvas_ == nullptr) return;
    if (band_active_ && band_) {
        band_->finish(e);
        const QORRectangle r = band_->result().rect();
        for (ConnectionGlyph* w : wires()) {
            // A band starts only after test_wires() found no wire near and deselected them all, so
            // what is selected afterwards comes from the band.
            if (!w->is_hidden() && w->hit(r) && !w->is_selected()) {
                w->set_selected(true);
                damage_.unite(BoundRect(w->bounds()));
            }
        }
        band_.reset();
        wire_under_pointer_ = false;
        // Worked out again from the selection, because break_selected() does nothing while this is
        // false.
        for (ConnectionGlyph* w : wires()) wire_under_pointer_ = wire_under_pointer_ || w->is_selected();
    }
    // Without a band the last test decides: dragging off the wire before letting go breaks
    // nothing.
    break_selected();
    wire_under_pointer_ = false;
    if (!damage_.is_empty() && !first_damage_done_) canvas_->damage_bound_rect(damage_);
    if (manager_ != nullptr) manager_->update_window();
    canvas_->damage();
    band_active_ = false;
}

void BreakConnectionTool::break_selected() {
    if (!wire_under_pointer_) return;
    std::vector<ConnectionGlyph*> chosen;
    for (ConnectionGlyph* w : wires())
        if (w->is_selected() && w->connection() != nullptr) chosen.push_back(w);
    if (chosen.empty()) return;
    // One question covers all chosen wires, and any answer but 1 leaves them unbroken and still
    // selected.
    bool on_boundary = false;
    for (ConnectionGlyph* w : chosen) {
        const CNodeConnection* c = w->connection();
        on_boundary = on_boundary || (c->source() != nullptr && sgraph::is_macro_channel(*c->source())) ||
                      (c->target() != nullptr && sgraph::is_macro_channel(*c->target()));
    }
    if (on_boundary && alert_choice3(QORMessage("scenegraph/SplitMacro"), QORMessage("base/Alert"),
                                     QORMessage("base/OK"), QORMessage("base/Cancel")) != 1)
        return;
    CNodeGraph* graph = manager_ != nullptr ? manager_->graph() : nullptr;
    // Done for all wires before the first cut, while their glyphs still exist.
    for (ConnectionGlyph* w : chosen) w->set_selected(false);
    for (ConnectionGlyph* w : chosen) {
        CNodeConnection* c = w->connection();
        CNodeChannel* s = c->source();
        CNodeChannel* t = c->target();
        if (s == nullptr || t == nullptr) continue;
        // The macro is split before the connection's indexes are read for the change.
        if (CNode* n = s->node(); n != nullptr && sgraph::has_macro_channel(*n))
            if (auto* g = static_cast<NodeGlyph*>(n->graph_glyph())) g->split_macro();
        // The change takes the wire glyph down with the connection.
        auto* change = new ConnectionChange(manager_, s, s->index_of_connection(c), t, t->index_of_connection(c),
                                            false, false);
        change->toggle();
        if (graph != nullptr)
            graph->add_change(change);
        else
            delete change;
    }
    // Committed once after the loop, so several wires broken together form one undo step.
    if (graph != nullptr) graph->commit_changes(QORMessage("scenegraph/UndoBreakConnection").text);
}
