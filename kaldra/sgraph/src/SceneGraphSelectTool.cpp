/*
 * Turns pointer events on the canvas into selection, rubber-band selection and dragging of glyphs.
 * A press finds the target, updates the selection and starts a band if nothing was hit; drag
 * events then move either the band or the glyphs, and the release finishes whichever was under
 * way. The flag pressed_ links these steps: it is set by the press and cleared once glyphs start
 * to move, so a release can tell a click from a drag. A locked graph still allows selection but
 * not moving. Between drags, hover picks the cursor and tooltip.
 */
#include "SceneGraphSelectTool.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "DisplayGrid.h"
#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "NodeGlyph.h"
#include "QORCursor.h"
#include "RubberBand.h"
#include "SceneGraphGlyph.h"
#include "SceneGraphGlyphManager.h"

namespace {

SceneGraphGlyph* as_glyph(DisplayGraphic* g) { return dynamic_cast<SceneGraphGlyph*>(g); }

// The shared cursor whose picture has the name; looked up once per name.
const QORCursor* named_cursor(const char* name) {
    for (int type = 1; type < 80; ++type) {
        const char* n = cursor_resource_name(type);
        if (n != nullptr && std::strcmp(n, name) == 0) return cursor_for_type(type);
    }
    return nullptr;
}

// Returns a separate list, so callers can select, deselect or drop glyphs while looping without
// disturbing the canvas's own selection under the loop.
std::vector<SceneGraphGlyph*> selected_glyphs(GraphicCanvas& c) {
    std::vector<SceneGraphGlyph*> out;
    for (DisplayGraphic* g : c.inq_selection()) {
        if (SceneGraphGlyph* s = as_glyph(g)) out.push_back(s);
    }
    return out;
}

// Passes the dragged state on to the wires at a node's inputs and outputs; connections without a
// glyph are skipped.
void mark_wires(NodeGlyph& n, bool on) {
    QORLinkedList list(false);
    n.node()->input_connections(list);
    n.node()->output_connections(list);
    ListWalker w(list);
    while (w.next() != nullptr) {
        auto* c = static_cast<CNodeConnection*>(w.current());
        if (SceneGraphGlyph* g = as_glyph(static_cast<DisplayGraphic*>(c->graph_glyph()))) g->set_being_dragged(on);
    }
}

}  // namespace

SceneGraphSelectTool::SceneGraphSelectTool(GraphicCanvas* canvas, SceneGraphGlyphManager* manager)
    : canvas_(canvas), manager_(manager) {}

SceneGraphSelectTool::~SceneGraphSelectTool() = default;

void SceneGraphSelectTool::draw_overlay(GraphicCanvasPainter& painter) {
    if (band_active_ && band_) band_->draw(painter);
}

const char* SceneGraphSelectTool::cursor_name(int state, bool locked) {
    // On a locked graph states 0, 1, 2 and 4 lose their named cursor, while state 6 keeps it.
    if (locked && (state == 0 || state == 1 || state == 2 || state == 4)) return nullptr;
    switch (state) {
    case 0: return "IDC_DROPONCONNECT_CURSOR";
    case 1: return "IDC_SELCHANNEL_CURSOR";
    case 2: return "IDC_CONNECTION_END_CURSOR";
    case 4: return "IDC_SELCHAN_SNAP_NOK";
    case 6: return "IDC_HORIZMOVE_CURSOR";
    default: return nullptr;
    }
}

void SceneGraphSelectTool::set_cursor_state(int state) {
    // kCursorNone means no opinion: the present cursor and state stay as they are.
    if (state == kCursorNone) return;
    cursor_state_ = state;
    const char* name = cursor_name(state, manager_ != nullptr && manager_->graph_locked());
    set_cursor(name != nullptr ? named_cursor(name) : nullptr);
}

const char* SceneGraphSelectTool::hint_key(int modifiers) {
    // kThird outranks the other two modifiers, whatever else is held.
    if ((modifiers & kThird) != 0) return "scenegraph/DragOut";
    switch (modifiers & (kFirst | kSecond)) {
    case kSecond: return "scenegraph/CtrlSelect";
    case kFirst: return "scenegraph/ShiftSelect";
    case kFirst | kSecond: return "scenegraph/ShiftCtrlSelect";
    default: return "scenegraph/Select";
    }
}

void SceneGraphSelectTool::show_hint(int modifiers) {
    if (manager_ != nullptr) manager_->show_status(QORMessage(hint_key(modifiers)));
}

void SceneGraphSelectTool::modifiers_changed(GraphicKeyEvent& e) {
    GraphicTool::modifiers_changed(e);
    show_hint(e.modifiers);
}

// Where a glyph should go: its starting position plus the whole offset of the drag so far. Callers
// must pass the position from before the drag, not the current one, or the offset would be added
// again at every step.
Vector2 SceneGraphSelectTool::snapped_drag_position(const Vector2& position) const {
    Vector2 p = position + drag_offset_;
    // The canvas grid, whatever its own snap flag: that flag rules the
    // canvas's point snapping for other tools, not node drags.
    if (!no_snap_ && target_ != nullptr && !target_->is_dragging() && canvas_ != nullptr) {
        if (const DisplayGrid* grid = canvas_->inq_grid()) p = grid->snap(p);
    }
    return p;
}

bool SceneGraphSelectTool::edits_allowed() const { return manager_ == nullptr || !manager_->graph_locked(); }

bool SceneGraphSelectTool::moved_beyond_tolerance(const Vector2& from, const Vector2& to) const {
    // Compares squared lengths, which spares a square root; a distance equal to the tolerance
    // already counts as moved.
    return canvas_ != nullptr && (to - from).length_squared() >= canvas_->inq_pick_tolerance_squared();
}

// The first visible glyph in display list order that answers with a positive code becomes the
// target. Later glyphs under the pointer are not asked.
void SceneGraphSelectTool::hit_test(const GraphicEvent& e) {
    target_ = nullptr;
    hit_code_ = 0;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next()) {
        SceneGraphGlyph* g = as_glyph(d);
        if (g == nullptr || g->is_hidden()) continue;
        const int code = g->mouse_down(e);
        if (code > 0) {
            target_ = g;
            hit_code_ = code;
            return;
        }
    }
}

// A target that is dragging by itself is handled alone; otherwise the action covers the whole
// selection, even glyphs far from the pointer.
template <class F>
void SceneGraphSelectTool::for_each_dragged(F f) {
    if (target_ != nullptr && target_->is_dragging()) {
        f(*target_);
        return;
    }
    for (SceneGraphGlyph* g : selected_glyphs(*canvas_)) f(*g);
}

// Order matters here: the old selection is settled first, then the target takes the press and the
// modifiers act on it, and the bounds are gathered last so that they reflect the final selection.
void SceneGraphSelectTool::press(GraphicEvent& e) {
    if (canvas_ == nullptr) return;
    button_down_ = true;
    locked_ = !edits_allowed();
    band_active_ = false;
    press_position_ = last_position_ = e.position;
    drag_offset_ = Vector2();
    damage_ = BoundRect();
    press_modifiers_ = e.modifiers;
    extend_ = (e.modifiers & kFirst) != 0;
    group_click_ = false;
    hit_test(e);
    // Pressing an already selected glyph keeps the others selected, so that a group of glyphs can
    // be dragged by any one of them. An unselected target or empty canvas clears them, unless
    // kFirst is held.
    if (!extend_ && (target_ == nullptr || !target_->is_selected())) {
        for (SceneGraphGlyph* g : selected_glyphs(*canvas_)) {
            damage_.unite(BoundRect(g->bounds()));
            g->set_selected(false);
        }
        // Glyphs that refuse to be deselected stay in the selection.
    }
    if (target_ != nullptr) {
        hover(e);
        // The target chooses the point that later drag offsets are measured from, which need not
        // be the press position itself.
        last_position_ = target_->drag_start(e.position);
        // Both modifiers toggle the target with its upstream nodes, kFirst toggles the target
        // alone, kSecond selects it with its upstream nodes, and none selects just the target. A
        // double click turns the last two into group toggles.
        const int m = e.modifiers & (kFirst | kSecond);
        const bool double_click = e.click_count == 2 && !locked_ && target_->allows_group_operations();
        if (m == (kFirst | kSecond)) {
            damage_.unite(target_->toggle_selection_with_upstream());
        } else if (m == kFirst) {
            target_->set_selected(!target_->is_selected());
        } else if (m == kSecond) {
            if (double_click) {
                group_click_ = true;
                damage_.unite(target_->toggle_group_nested());
            } else {
                target_->set_selected_with_upstream(true);
            }
        } else if (double_click) {
            group_click_ = true;
            damage_.unite(target_->toggle_group());
        } else {
            target_->set_selected(true);
        }
        damage_.unite(BoundRect(target_->bounds()));
    } else {
        band_ = std::make_unique<RubberBand>();
        band_->start(e);
        band_active_ = true;
    }
    drag_bounds_ = BoundRect();
    // The target may have begun a drag of its own in drag_start; then its bounds count and not
    // those of the selection.
    if (target_ != nullptr && target_->is_dragging()) {
        drag_bounds_ = BoundRect(target_->bounds());
    } else {
        for (SceneGraphGlyph* g : selected_glyphs(*canvas_)) drag_bounds_.unite(BoundRect(g->bounds()));
    }
    if (!(band_active_ && extend_)) damage_.unite(drag_bounds_);
    if (!damage_.is_empty()) canvas_->damage_bound_rect(damage_);
    // Stays true until begin_drag, and so marks a press from which no glyph has moved yet.
    pressed_ = true;
    if (manager_ != nullptr) manager_->refresh_status();
}

// Runs once per drag, before the first movement, and marks the moved glyphs and the wires of moved
// nodes. end_drag clears the same marks, so target and selection must not change in between.
void SceneGraphSelectTool::begin_drag() {
    for_each_dragged([](SceneGraphGlyph& g) {
        g.after_move();
        g.set_being_dragged(true);
        if (auto* n = dynamic_cast<NodeGlyph*>(&g)) mark_wires(*n, true);
    });
    pressed_ = false;
}

void SceneGraphSelectTool::end_drag() {
    for_each_dragged([](SceneGraphGlyph& g) {
        g.set_being_dragged(false);
        if (auto* n = dynamic_cast<NodeGlyph*>(&g)) mark_wires(*n, false);
    });
}

void SceneGraphSelectTool::drag_targets(GraphicEvent&) {
    for_each_dragged([this](SceneGraphGlyph& g) { g.drag(*this); });
}

void SceneGraphSelectTool::drag(GraphicEvent& e) {
    if (canvas_ == nullptr || !button_down_) return;
    // Measured from the start of the drag, not from the previous event, so rounding and snapping
    // do not add up over many events.
    drag_offset_ = e.position - last_position_;
    // Nothing drags until the pointer leaves the pick tolerance of the press.
    if (pressed_ && !band_active_ && !moved_beyond_tolerance(press_position_, e.position)) return;
    // After a group toggle, or on a locked graph, the pointer may wander without moving a glyph.
    const bool moves = !band_active_ && !group_click_ && !locked_;
    if (pressed_ && moves) begin_drag();
    canvas_->damage();
    if (band_active_) {
        if (band_) band_->drag(e);
    } else if (moves) {
        hover(e);
        drag_targets(e);
    }
    if (manager_ != nullptr) manager_->refresh_status();
}

// A target dragging by itself is dropped alone, with no commit here. Otherwise the selected glyphs
// are dropped and a single commit follows them, so it covers the whole move.
void SceneGraphSelectTool::drop() {
    if (target_ != nullptr && target_->is_dragging()) {
        damage_.unite(target_->drop(*this));
        return;
    }
    // A click that stayed within the tolerance moved nothing, so there is nothing to drop or
    // commit.
    if (pressed_ && !moved_beyond_tolerance(Vector2(), drag_offset_)) return;
    for (SceneGraphGlyph* g : selected_glyphs(*canvas_)) damage_.unite(g->drop(*this));
    if (manager_ != nullptr && manager_->graph() != nullptr) manager_->graph()->commit_changes(MessageText());
}

// With kFirst, glyphs touched by the band flip and the rest keep their state. Without it, touched
// glyphs are selected and the others are told to deselect.
void SceneGraphSelectTool::select_by_band(int modifiers) {
    const QORRectangle band = band_->result().rect();
    const bool toggle = (modifiers & kFirst) != 0;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next()) {
        SceneGraphGlyph* g = as_glyph(d);
        if (g == nullptr || g->is_hidden()) continue;
        if (g->hit(band)) g->set_selected(toggle ? !g->is_selected() : true);
        else if (!toggle) g->set_selected(false);
    }
}

// Closes what press opened. The flags and the target are reset at the end because end_drag,
// drag_targets and drop still read them on the way.
void SceneGraphSelectTool::release(GraphicEvent& e) {
    if (canvas_ == nullptr || !button_down_) return;
    button_down_ = false;
    drag_offset_ = e.position - last_position_;
    const bool drag_began = !pressed_;
    if (drag_began && !band_active_) end_drag();
    if (band_active_) {
        if (band_) {
            band_->finish(e);
            select_by_band(e.modifiers);
            band_.reset();
        }
        canvas_->damage();
    } else if (!group_click_ && !locked_ && target_ != nullptr) {
        if (drag_began || moved_beyond_tolerance(press_position_, e.position)) {
            // The button can come up far from the press with no drag event in between; the drag is
            // then begun, moved and ended right here.
            if (pressed_) begin_drag();
            drag_targets(e);
            end_drag();
        }
        drop();
    }
    // Cleared after drop, which needs the target to decide between a single glyph and the
    // selection.
    target_ = nullptr;
    if (!damage_.is_empty() && drag_began) canvas_->damage_bound_rect(damage_);
    set_cursor_state(kCursorArrow);
    if (manager_ != nullptr) {
        manager_->update_window();
        manager_->refresh_status();
    }
    group_click_ = false;
    band_active_ = false;
    pressed_ = false;
}

void SceneGraphSelectTool::move(GraphicEvent& e) { hover(e); }

// Asks the visible glyphs near the pointer for a cursor state and takes the lowest number below
// kCursorNone. If glyphs answer 4, 2 and 2 in list order, the first of those with 2 wins and also
// supplies the tooltip.
void SceneGraphSelectTool::hover(const GraphicEvent& e) {
    if (canvas_ == nullptr) return;
    const double tolerance = std::sqrt(canvas_->inq_pick_tolerance_squared());
    int best = kCursorNone;
    SceneGraphGlyph* kept = nullptr;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next()) {
        SceneGraphGlyph* g = as_glyph(d);
        if (g == nullptr || g->is_hidden()) continue;
        QORRectangle r = g->bounds();
        // Widened by the pick tolerance, so a glyph is still asked when the pointer is just
        // outside its bounds.
        r.inflate(tolerance);
        if (!r.contains(e.position)) continue;
        const int state = g->cursor_for(e);
        if (state < best) {
            best = state;
            kept = g;
        }
    }
    if (best != cursor_state_ && best != kCursorNone) {
        set_cursor_state(best);
        if (manager_ != nullptr) manager_->update_window();
    }
    if (manager_ == nullptr) return;
    if (kept != nullptr) {
        const QORMessage tip = kept->tooltip(e);
        // The same text is not sent again on every pointer move.
        if (!tip.is_empty() && !(tip.text == tooltip_.text)) {
            manager_->show_status(tip);
            tooltip_ = tip;
        }
    } else if (!tooltip_.is_empty() && manager_->status().text == tooltip_.text) {
        manager_->show_status(MessageText());
        tooltip_ = QORMessage(nullptr);
    }
}
