/*
 * Turns pointer events into selection changes and moves. A press runs hit_test and either selects
 * what it grabbed or starts a rubber band; drags then update the band or a translation, and the
 * release applies it. The selection itself belongs to the canvas, while grabbed_, candidates_ and
 * single_pick_ carry the outcome of the press through to the release. Drags and releases without a
 * press under way are ignored.
 */
#include "GraphicSelectionTool.h"

#include <algorithm>
#include <unordered_set>

#include "DisplayGraphic.h"
#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "GraphicWindow.h"
#include "KeyboardState.h"
#include "QORMessage.h"
#include "RubberBand.h"
#include "ToolController.h"
#include "WindowCursors.h"
#include "WindowGraphicCanvas.h"

namespace {
constexpr int kOverlayFlag = 4;

// Membership in a selection: a scan for the usual few, a hash set beyond.
class SelectedSet {
public:
    // Only a reference to the list is kept, so the list must outlive this object and stay
    // unchanged while it is in use. The hash set is filled under the same size test that contains
    // uses to consult it.
    explicit SelectedSet(const std::vector<DisplayGraphic*>& selection) : list_(selection) {
        if (list_.size() > kScan) set_.insert(list_.begin(), list_.end());
    }
    bool empty() const { return list_.empty(); }
    bool contains(const DisplayGraphic* g) const {
        return list_.size() > kScan ? set_.count(g) != 0 : std::find(list_.begin(), list_.end(), g) != list_.end();
    }

private:
    static constexpr std::size_t kScan = 8;
    const std::vector<DisplayGraphic*>& list_;
    std::unordered_set<const DisplayGraphic*> set_;
};

// Null when the window is no graphic window or its canvas is of another class; the callers then
// leave the overlay flag alone.
WindowGraphicCanvas* window_canvas_of(ToolController& controller) {
    auto* w = dynamic_cast<GraphicWindow*>(controller.window());
    return w ? dynamic_cast<WindowGraphicCanvas*>(w->canvas()) : nullptr;
}
}  // namespace

const QORCursor* selection_cursor() { return shared_cursor(5); }

GraphicSelectionTool::GraphicSelectionTool() { set_cursor(selection_cursor()); }

GraphicSelectionTool::~GraphicSelectionTool() = default;

BoundRect GraphicSelectionTool::overlay_bounds() { return band_ ? BoundRect(band_->rectangle()) : BoundRect(); }

void GraphicSelectionTool::draw_overlay(GraphicCanvasPainter& painter) {
    if (band_) band_->draw(painter);
}

void GraphicSelectionTool::activate(ToolController& controller) {
    grabbed_ = nullptr;
    pressed_ = false;
    band_.reset();
    band_active_ = false;
    moved_since_press_ = true;
    pick_kind_ = 0;
    show_status_text(QORMessage(nullptr));
    if (WindowGraphicCanvas* c = window_canvas_of(controller)) {
        // Remembers whether the flag was already on, so that deactivate switches off only what was
        // switched on here.
        restore_flag_ = c->is_flag_on(kOverlayFlag);
        c->flag_on(kOverlayFlag);
    }
}

void GraphicSelectionTool::deactivate(ToolController& controller) {
    show_status_text(QORMessage(nullptr));
    // This has to come before the members are cleared below: dragged_set depends on grabbed_, and
    // the band's rectangle is needed to repaint the area under it.
    if (pressed_ && canvas_) {
        // A drag cut short: its graphics draw normally again and the band goes.
        if (!first_drag_pending_ && !band_)
            for (DisplayGraphic* g : dragged_set(*canvas_)) g->clear_draws_in_passes();
        if (band_) canvas_->damage_bound_rect(BoundRect(band_->rectangle()));
        canvas_->damage();
    }
    band_.reset();
    band_active_ = false;
    pressed_ = false;
    grabbed_ = nullptr;
    if (WindowGraphicCanvas* c = window_canvas_of(controller))
        if (!restore_flag_) c->flag_off(kOverlayFlag);
}

void GraphicSelectionTool::show_modifier_hint(int modifiers) {
    if (modifiers & held_keys::kShift)
        show_status("gtools/SHIFT_SELECT");
    else if (modifiers & held_keys::kRightAlt)
        show_status("gtools/ALTERNATE_SELECT");
    else
        show_status_text(QORMessage(nullptr));
}

void GraphicSelectionTool::modifiers_changed(GraphicKeyEvent& e) {
    pick_kind_ = 0;
    show_modifier_hint(e.modifiers);
    GraphicTool::modifiers_changed(e);
}

bool GraphicSelectionTool::key_down(GraphicKeyEvent& e) {
    pick_kind_ = 0;
    show_modifier_hint(e.modifiers);
    return false;
}

bool GraphicSelectionTool::key_up(GraphicKeyEvent& e) {
    pick_kind_ = 0;
    show_modifier_hint(e.modifiers);
    return false;
}

void GraphicSelectionTool::reset_repeat_picks(GraphicCanvas& c) {
    for (DisplayGraphic* g = c.inq_display_list().first(); g; g = g->next()) g->reset_repeat_pick();
}

BoundRect GraphicSelectionTool::selection_bounds(const GraphicCanvas& c) {
    BoundRect b;
    for (DisplayGraphic* g : c.inq_selection()) b.unite(g->inq_bound_rect());
    return b;
}

// Returns the graphic to grab, or null, and fills candidates_ unless single_pick_ is set.
// Distances are squared like the tolerance, a negative one means a miss, and one equal to the
// tolerance is no hit either.
DisplayGraphic* GraphicSelectionTool::hit_test(GraphicCanvas& c) {
    const double t = c.inq_pick_tolerance_squared();
    candidates_.clear();
    // Graphics that cannot come within reach of the point are not asked.
    c.inq_display_list().pick_candidates(press_point_, t, reach_);
    const SelectedSet selected(c.inq_selection());
    if (!single_pick_) {
        DisplayGraphic* nearest = nullptr;
        DisplayGraphic* nearest_selected = nullptr;
        double best = 0.0, best_selected = 0.0;
        for (DisplayGraphic* g : reach_) {
            const double d = g->hit_distance(press_point_, pick_kind_, repeat_pick_);
            if (d < 0.0) continue;
            if (d < t) candidates_.push_back(g);
            if (!nearest || d < best) {
                nearest = g;
                best = d;
            }
            // The nearest selected graphic is tracked apart because it wins over a nearer
            // unselected one. With a tolerance of 25, a selected graphic at 16 is chosen over an
            // unselected one at 1, so overlapping graphics do not steal a drag of the selection.
            if (!selected.empty() && (!nearest_selected || d < best_selected) && selected.contains(g)) {
                nearest_selected = g;
                best_selected = d;
            }
        }
        DisplayGraphic* chosen = nullptr;
        if (nearest_selected && best_selected < t)
            chosen = nearest_selected;
        else if (nearest && best < t)
            chosen = nearest;
        if (!chosen) {
            candidates_.clear();
        } else if (chosen->inq_id() == 1) {
            // Several graphics of id 1 can be picked by one press, but only those sharing the
            // chosen one's drag mode; with any other id the choice stands alone.
            const int mode = chosen->inq_drag_mode();
            std::erase_if(candidates_, [&](DisplayGraphic* g) { return g->inq_id() != 1 || g->inq_drag_mode() != mode; });
        } else {
            candidates_.assign(1, chosen);
        }
        return chosen;
    }
    // A single pick tries the selected graphics first and turns to the rest only if none is within
    // the tolerance. candidates_ stays empty here, so callers use the returned graphic.
    if (!repeat_pick_) {
        DisplayGraphic* best = nullptr;
        double best_d = t;
        for (DisplayGraphic* g : c.inq_selection()) {
            const double d = g->hit_distance(press_point_, pick_kind_, repeat_pick_);
            if (d >= 0.0 && d < best_d) {
                best = g;
                best_d = d;
            }
        }
        if (best) return best;
    }
    DisplayGraphic* best = nullptr;
    double best_d = t;
    for (DisplayGraphic* g : reach_) {
        // Outside a repeat pick the loop above has already ruled out the selected graphics.
        if (!repeat_pick_ && selected.contains(g)) continue;
        const double d = g->hit_distance(press_point_, pick_kind_, repeat_pick_);
        if (d >= 0.0 && d < best_d) {
            best = g;
            best_d = d;
        }
    }
    return best;
}

// The order of steps matters: single_pick_ and repeat_pick_ are settled before hit_test reads
// them, and hit_test runs before the selection is cleared because it favours selected graphics.
void GraphicSelectionTool::press(GraphicEvent& e) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    if (!c) return;
    canvas_ = c;
    const bool shift = e.modifiers & held_keys::kShift;
    const bool right_alt = e.modifiers & held_keys::kRightAlt;
    set_anchor(e);
    press_point_ = e.position;
    current_ = press_point_;
    transform_.reset();
    show_modifier_hint(e.modifiers);

    double_click_seen_ = false;
    bool takes_double = false;
    for (DisplayGraphic* g : c->inq_selection()) takes_double = takes_double || g->takes_double_click();
    // A double click meant for a selected graphic must not cycle to the one beneath. Setting
    // moved_since_press_ makes the repeat test below fail.
    if (e.click_count == 2 && takes_double) {
        double_click_seen_ = true;
        if (repeat_pick_) reset_repeat_picks(*c);
        repeat_pick_ = false;
        moved_since_press_ = true;
    }
    single_pick_ = right_alt;

    const double t = c->inq_pick_tolerance_squared();
    const double dx = press_point_.x - last_press_.x, dy = press_point_.y - last_press_.y;
    last_press_ = press_point_;
    // Only a press without shift, with no move or drag since the last one, counts as a repeat.
    // With a tolerance of 25, a step of (3, 4) gives 9 + 16 = 25 and still does.
    if (!shift && !moved_since_press_ && t >= dx * dx + dy * dy) {
        repeat_pick_ = true;
    } else if (repeat_pick_) {
        reset_repeat_picks(*c);
        repeat_pick_ = false;
    }

    grabbed_ = hit_test(*c);
    // When the cycle has run out, the graphics' repeat state is reset and the test is made once
    // more, so the cycle starts over instead of a band being started.
    if (repeat_pick_ && !grabbed_) {
        reset_repeat_picks(*c);
        grabbed_ = hit_test(*c);
    }

    // The bounds of the old selection are taken before it is cleared, since afterwards there would
    // be nothing left to tell which area to repaint. Without shift, the selection survives only if
    // the grabbed graphic has shift mode 1.
    changed_ = BoundRect();
    if (shift) {
        if (grabbed_ && grabbed_->inq_shift_mode() == 1) changed_ = selection_bounds(*c);
    } else if (!grabbed_ || grabbed_->inq_shift_mode() != 1) {
        changed_ = selection_bounds(*c);
        c->clear_selection();
    }

    if (grabbed_ && !right_alt) {
        Vector2 p = press_point_;
        // The anchor and current_ move to the snapped point, but press_point_ keeps the real one,
        // from which the drag's translation is measured. The event is copied so that the caller's
        // stays as it is.
        if (grabbed_->snap_point(p)) {
            current_ = p;
            GraphicEvent at = e;
            at.position = p;
            set_anchor(at);
        }
    }

    if (grabbed_) {
        const std::vector<DisplayGraphic*> picked = single_pick_ ? std::vector<DisplayGraphic*>{grabbed_} : candidates_;
        for (DisplayGraphic* g : picked) {
            // Bounds are added before and after the change, in case being selected alters them.
            changed_.unite(g->inq_bound_rect());
            const bool on = g->select_on_press(e.modifiers);
            if (on && !c->is_selected(g))
                c->select(g);
            else if (!on && c->is_selected(g))
                c->deselect(g);
            changed_.unite(g->inq_bound_rect());
        }
    } else {
        band_active_ = true;
        band_ = std::make_unique<RubberBand>();
        band_->start(e);
    }

    if (!band_active_ || shift) changed_.unite(selection_bounds(*c));
    if (!changed_.is_empty()) c->damage_bound_rect(changed_);
    // Kept until the release as the place the selection held before the drag. A graphic at x 0 to
    // 10 moved by 30 then has 0 to 40 repainted.
    changed_ = selection_bounds(*c);
    first_drag_pending_ = true;
    moved_since_press_ = false;
    pressed_ = true;
}

// Drag mode 1 on the grabbed graphic moves just what the press picked; otherwise the whole
// selection moves, except graphics of id 3. The drag, release and deactivate steps all ask here,
// so grabbed_ must hold until the last of them, or the graphics set to draw in passes would not be
// the ones set back.
std::vector<DisplayGraphic*> GraphicSelectionTool::dragged_set(GraphicCanvas& c) const {
    if (!grabbed_ || grabbed_->inq_drag_mode() != 1) {
        std::vector<DisplayGraphic*> set;
        for (DisplayGraphic* g : c.inq_selection())
            if (g->inq_id() != 3) set.push_back(g);
        return set;
    }
    return single_pick_ ? std::vector<DisplayGraphic*>{grabbed_} : candidates_;
}

void GraphicSelectionTool::drag(GraphicEvent& e) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    if (!c || !pressed_) return;
    moved_since_press_ = true;
    current_ = e.position;
    if (!band_) {
        if (!snap(current_, e)) show_modifier_hint(e.modifiers);
        // The translation is always the full way from the press point, never added up: pressed at
        // (10, 10), drags to (15, 12) and (20, 10) give (5, 2) and then (10, 0).
        transform_.reset();
        transform_.set_translation(current_ - press_point_);
        // Done once per drag; release or deactivate undoes it.
        if (first_drag_pending_)
            for (DisplayGraphic* g : dragged_set(*c)) g->set_draws_in_passes();
    }
    // From here on this also tells release that a drag took place.
    first_drag_pending_ = false;
    if (band_)
        band_->drag(e);
    else
        for (DisplayGraphic* g : dragged_set(*c)) g->damage();
    c->damage();
}

// Each graphic answers whether it should be selected, and only differences from the state before
// the loop reach the canvas. The snapshot stays good for the whole pass because each graphic is
// visited once.
void GraphicSelectionTool::select_in_rect(GraphicCanvas& c, const QORRectangle& r, const GraphicEvent& e) {
    const bool shift = e.modifiers & held_keys::kShift;
    // Asking the canvas would scan its selection once for every graphic.
    std::unordered_set<const DisplayGraphic*> selected(c.inq_selection().begin(), c.inq_selection().end());
    for (DisplayGraphic* g = c.inq_display_list().first(); g; g = g->next()) {
        const bool on = g->select_in_rect(shift, r, pick_kind_);
        const bool was = selected.count(g) != 0;
        if (on && !was)
            c.select(g);
        else if (!on && was)
            c.deselect(g);
    }
}

void GraphicSelectionTool::release(GraphicEvent& e) {
    GraphicCanvas* c = GraphicEvent::canvas_of(e);
    if (!c || !pressed_) return;
    pressed_ = false;
    current_ = e.position;
    // Read from the flag that the first drag clears, so a plain click moves nothing.
    const bool dragged = !first_drag_pending_;
    const bool banded = band_ != nullptr;
    if (band_) {
        band_->finish(e);
        changed_ = band_->result();
        select_in_rect(*c, band_->result().rect(), e);
        band_.reset();
        band_active_ = false;
    } else {
        snap(current_, e);
        if (dragged) {
            // Computed afresh from the release point, which may differ from that of the last drag.
            // It must be set before apply_tool_move, which is handed this tool and can reach the
            // transform through it.
            transform_.reset();
            transform_.set_translation(current_ - press_point_);
            for (DisplayGraphic* g : dragged_set(*c)) {
                g->apply_tool_move(*this);
                g->clear_draws_in_passes();
            }
            c->inq_display_list().bounds_changed();
        }
        // A copy, so that the loop holds even if a graphic changes the selection. It also runs
        // after a click without a drag.
        const std::vector<DisplayGraphic*> selected = c->inq_selection();
        for (DisplayGraphic* g : selected) g->drag_finished();
    }
    // Joins where the graphics are now with where they were at the press, or with the band's area.
    BoundRect area = selection_bounds(*c);
    area.unite(changed_);
    if (!area.is_empty() && (dragged || banded)) c->damage_bound_rect(area);
    c->damage();
    show_modifier_hint(e.modifiers);
    // Cleared only now, because dragged_set above still needed it.
    grabbed_ = nullptr;
}
