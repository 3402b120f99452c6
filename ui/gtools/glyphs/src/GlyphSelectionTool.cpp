/*
 * Selects glyphs by click or rubber band and drags the selection. A press picks the glyph under
 * the pointer, updates the selection and, when nothing is hit, starts a band; drags then either
 * stretch the band or move copies of the glyphs, and the release commits or cancels. The press
 * point, the hits and the pending-drag flag carry state from one event to the next, so the
 * handlers rely on the order press, drag, release. While a sub-tool is set, it receives these
 * events instead.
 */
#include "GlyphSelectionTool.h"

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphToolkit.h"
#include "GlyphTreeWalker.h"
#include "GraphicCanvas.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "WindowCursors.h"

namespace {
// Exclusive upper limit for pick_distance. It is also compared with squared lengths, between
// clicks and, scaled down, at the end of a drag.
constexpr double kPickTolerance = 26.0;
constexpr int kSelectionCursor = 5;
constexpr int kPinType = 3;

std::unique_ptr<GlyphCanvas> copy_of(const GlyphCanvas& c) { return std::make_unique<GlyphCanvas>(c); }
}  // namespace

GlyphSelectionTool::GlyphSelectionTool(GlyphToolkit* toolkit)
    : GlyphTool(toolkit), band_host_(toolkit ? toolkit->inq_host() : nullptr) {
    set_cursor(shared_cursor(kSelectionCursor));
}

GlyphSelectionTool::~GlyphSelectionTool() = default;

const QORCursor* GlyphSelectionTool::inq_cursor() const {
    return sub_tool_ ? sub_tool_->inq_cursor() : GlyphTool::inq_cursor();
}

// Takes ownership of the tool and destroys the former one; null makes this tool handle events
// itself again.
void GlyphSelectionTool::set_sub_tool(GlyphTool* tool) { sub_tool_.reset(tool); }

GlyphCanvas* GlyphSelectionTool::selection_cursor() {
    return inq_toolkit() ? inq_toolkit()->inq_glyph_canvas() : nullptr;
}

// The toolkit marks the list stale on each call, so loops that change the selection walk copies of
// the entries.
GlyphInstancePtrEDList* GlyphSelectionTool::selection() {
    return inq_toolkit() ? inq_toolkit()->inq_selection() : nullptr;
}

BoundRect GlyphSelectionTool::selection_bounds() {
    BoundRect all;
    if (GlyphInstancePtrEDList* list = selection())
        for (GlyphCanvas* c : *list)
            if (c) all.unite(c->inq_pick_bounds());
    return all;
}

void GlyphSelectionTool::reset_picks() {
    GlyphCanvas* c = selection_cursor();
    if (!c) return;
    for (GlyphTreeWalker walk(*c, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) walk.current()->reset_pick();
}

// Walks all glyphs once, leaving the chosen one in hit_ and the glyphs to be selected with it in
// hits_. Both hold copies, because they outlive the walk. Distances below zero or from 26 up are
// rejected.
void GlyphSelectionTool::pick(const GraphicEvent& e) {
    hits_.clear();
    hit_.reset();
    GlyphCanvas* cursor = selection_cursor();
    if (!cursor) return;
    std::unique_ptr<GlyphCanvas> nearest, nearest_selected;
    double best = kPickTolerance, best_selected = kPickTolerance;
    const bool alternate = (e.modifiers & held_keys::kRightAlt) != 0;
    for (GlyphTreeWalker walk(*cursor, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
        GlyphCanvas* at = walk.current();
        const bool selected = at->is_selected();
        const double d = at->pick_distance(press_point_, pick_mode_, cycling_ ? 1 : 0);
        if (d < 0.0 || d >= kPickTolerance) continue;
        if (!alternate) hits_.push_back(copy_of(*at));
        // Strictly nearer wins: the first of equal distances stays.
        if (selected && d < best_selected) {
            best_selected = d;
            nearest_selected = copy_of(*at);
        }
        // The alternate pick passes over selected glyphs unless cycling.
        if ((!alternate || cycling_ || !selected) && d < best) {
            best = d;
            nearest = copy_of(*at);
        }
    }
    if (alternate) {
        // The nearest selected glyph wins at once unless cycling.
        if (!cycling_ && nearest_selected)
            hit_ = std::move(nearest_selected);
        else
            hit_ = std::move(nearest);
    } else {
        // A selected glyph within tolerance beats a nearer unselected one: with a selected glyph
        // at 10 and an unselected one at 3, the one at 10 is hit.
        hit_ = nearest_selected ? std::move(nearest_selected) : std::move(nearest);
    }
    if (!hit_) {
        hits_.clear();
        return;
    }
    // For type 1, hits_ keeps the glyphs in range that agree with the hit on has_sub_selection;
    // for other types it shrinks to the hit alone. An alternate pick gathers no hits, so for type
    // 1 hits_ stays empty then and callers must use hit_.
    if (hit_->inq_type() == 1) {
        const int sub = hit_->has_sub_selection();
        Entries kept;
        for (auto& h : hits_)
            if (h->inq_type() == 1 && h->has_sub_selection() == sub) kept.push_back(std::move(h));
        hits_ = std::move(kept);
    } else {
        hits_.clear();
        hits_.push_back(copy_of(*hit_));
    }
}

// Decides whether this press repeats the last one, picks accordingly, and clears the old selection
// when the press replaces it. Expects press_point_ to be set and damage_ to be empty, as on_press
// leaves them.
void GlyphSelectionTool::cycle_and_pick(const GraphicEvent& e) {
    const double dx = press_point_.x - last_click_.x, dy = press_point_.y - last_click_.y;
    last_click_ = press_point_;
    // The squared distance is tested against 26: a second click 5 across and 1 down gives 26 and
    // cycles, while 5 and 2 give 29 and start afresh. Shift or pointer movement also ends cycling.
    if ((e.modifiers & held_keys::kShift) || moved_since_click_ || dx * dx + dy * dy > kPickTolerance) {
        if (cycling_) reset_picks();
        cycling_ = false;
    } else {
        cycling_ = true;
    }
    pick(e);
    // Cycling has run past the last candidate: resetting the picks lets the second try begin again
    // from the first.
    if (cycling_ && !hit_) {
        reset_picks();
        pick(e);
    }
    // Read before anything is deselected. A plain press on a hit with this flag keeps the
    // selection, so a following drag can move all of it.
    const bool hit_flag = hit_ && hit_->inq_state_flag() == 1;
    if (e.modifiers & held_keys::kShift) {
        if (hit_flag) damage_ = selection_bounds();
    } else if (replaces_selection(e) && !hit_flag) {
        // Taken while the glyphs are still selected, because afterwards the old bounds could no
        // longer be found from the selection.
        damage_ = selection_bounds();
        Entries selected;
        if (GlyphInstancePtrEDList* list = selection())
            for (GlyphCanvas* c : *list)
                if (c) selected.push_back(copy_of(*c));
        for (auto& c : selected) {
            c->deselect();
            c->damage_bounds();
        }
    }
    if (hit_ && !(e.modifiers & held_keys::kRightAlt)) {
        Vector2 p = press_point_;
        // The drag then starts from the snapped point. last_click_ was stored earlier and keeps
        // the raw position, so the cycling test compares unsnapped clicks.
        if (hit_->snap_point_to_selection(p)) {
            press_point_ = p;
            current_point_ = p;
            remember_event_point(e);
        }
    }
}

void GlyphSelectionTool::on_press(GraphicEvent& e) {
    if (sub_tool_) {
        sub_tool_->press(e);
        return;
    }
    remember_event_point(e);
    press_point_ = e.position;
    transform_.reset();
    show_modifier_hint(e.modifiers);
    double_click_taken_ = false;
    if (e.click_count == 2 && any_wants_double_click(selection())) {
        double_click_taken_ = true;
        // Makes cycle_and_pick treat this as a fresh press; without it the second click at the
        // same spot would start cycling.
        moved_since_click_ = true;
        if (cycling_) reset_picks();
        cycling_ = false;
    }
    normal_selecting_ = !(e.modifiers & held_keys::kRightAlt);
    current_point_ = press_point_;
    damage_ = BoundRect();
    cycle_and_pick(e);

    if (hit_) {
        Entries chosen;
        // With right Alt only the hit is taken, as hits_ may be empty after an alternate pick.
        if (normal_selecting_)
            for (auto& h : hits_) chosen.push_back(copy_of(*h));
        else
            chosen.push_back(copy_of(*hit_));
        for (auto& c : chosen) {
            // Bounds are added before and after selecting, since the change of state may alter
            // them.
            damage_.unite(c->inq_pick_bounds());
            c->select(e.modifiers);
            damage_.unite(c->inq_pick_bounds());
        }
    } else {
        band_ = make_rubber_band();
        band_->start(e);
        rubber_banding_ = true;
    }
    // When a band starts without Shift, cycle_and_pick has already put the bounds of the dropped
    // selection into damage_.
    if (!(rubber_banding_ && replaces_selection(e))) {
        damage_.unite(selection_bounds());
        if (hit_) damage_.unite(hit_->inq_pick_bounds());
    }
    if (!damage_.is_empty()) damage_rect(damage_.rect());
    damage_ = selection_bounds();
    // Tells on_release that no drag has happened yet, so a plain click neither ends nor cancels
    // one.
    first_drag_pending_ = true;
    moved_since_click_ = false;
    dragging_ = true;
}

// Copies of what a drag moves. A hit whose has_sub_selection is 1 moves with its fellow hits, or
// alone under right Alt; otherwise the whole selection moves, except glyphs of type kPinType.
GlyphSelectionTool::Entries GlyphSelectionTool::dragged_entries(const GraphicEvent& e) {
    Entries out;
    if (hit_ && hit_->has_sub_selection() == 1) {
        if (e.modifiers & held_keys::kRightAlt)
            out.push_back(copy_of(*hit_));
        else
            for (auto& h : hits_) out.push_back(copy_of(*h));
        return out;
    }
    if (GlyphInstancePtrEDList* list = selection())
        for (GlyphCanvas* c : *list)
            if (c && c->inq_type() != kPinType) out.push_back(copy_of(*c));
    return out;
}

void GlyphSelectionTool::on_drag(GraphicEvent& e) {
    if (sub_tool_) {
        sub_tool_->drag(e);
        return;
    }
    moved_since_click_ = true;
    current_point_ = e.position;
    if (!rubber_banding_) {
        if (!snap_current(e)) show_modifier_hint(e.modifiers);
        record_.set_points(press_point_, current_point_);
        record_.set_translate();
    }
    // The list is built on the first drag event and kept until release, so that each begin_drag is
    // matched by one end_drag or cancel_drag on the same copy.
    if (first_drag_pending_) {
        drag_list_ = selection();
        if (!rubber_banding_) {
            dragged_ = dragged_entries(e);
            for (auto& c : dragged_) c->begin_drag();
        }
        first_drag_pending_ = false;
    }
    if (rubber_banding_) {
        if (band_) band_->drag(e);
        return;
    }
    GraphicCanvas* canvas = GraphicEvent::canvas_of(e);
    preview_drags(dragged_, canvas ? canvas->inq_world_rect() : QORRectangle());
}

void GlyphSelectionTool::on_release(GraphicEvent& e) {
    if (sub_tool_) {
        sub_tool_->release(e);
        return;
    }
    drag_list_ = nullptr;
    dragging_ = false;
    current_point_ = e.position;
    if (rubber_banding_) {
        rubber_banding_ = false;
        if (band_) {
            band_->finish(e);
            const QORRectangle r = band_->result().rect();
            damage_.unite_rect(r);
            select_in_rect(r, e);
            band_.reset();
        }
    } else if (!first_drag_pending_) {
        const bool snapped = snap_current(e);
        const double dx = current_point_.x - press_point_.x, dy = current_point_.y - press_point_.y;
        // A drag snapped back to its start is dropped. The limit is 0.0026 squared, about 0.05 in
        // length: an offset of (0.03, 0.04) gives 0.0025 and cancels, while (0.06, 0) gives 0.0036
        // and commits.
        if (snapped && dx * dx + dy * dy < kPickTolerance * 0.0001) {
            cancel_drags(dragged_);
        } else {
            record_.set_points(press_point_, current_point_);
            record_.set_translate();
            end_drags(dragged_);
        }
        dragged_.clear();
        Entries selected;
        if (GlyphInstancePtrEDList* list = selection())
            for (GlyphCanvas* c : *list)
                if (c) selected.push_back(copy_of(*c));
        for (auto& c : selected) c->reset_selection_state();
    }
    first_drag_pending_ = false;
    show_modifier_hint(e.modifiers);
    hit_.reset();
}

// Notes movement since the last press, drag or release in whole units, so that jitter does not
// stop cycling: from 10.2 to 10.4 both round to 10, while 10.6 gives 11 and counts as a move.
void GlyphSelectionTool::on_move(GraphicEvent& e) {
    const auto rounded = [](double v) { return static_cast<long long>(v + 0.5); };
    if (rounded(e.position.x) != rounded(current_point_.x) || rounded(e.position.y) != rounded(current_point_.y))
        moved_since_click_ = true;
}

void GlyphSelectionTool::on_activate(ToolController& controller) {
    if (sub_tool_) {
        sub_tool_->activate(controller);
        return;
    }
    hit_.reset();
    dragging_ = false;
    // The first click after activation must not cycle, whatever position was left in last_click_.
    moved_since_click_ = true;
    band_.reset();
    rubber_banding_ = false;
    set_pick_mode_by_key(nullptr, false);
}

void GlyphSelectionTool::on_deactivate(ToolController& controller) {
    if (sub_tool_) {
        sub_tool_->deactivate(controller);
        return;
    }
    // A drag cut short is dropped, so that no dragged image stays.
    cancel_drags(dragged_);
    dragged_.clear();
    // The box is read before the band is destroyed, so that the area it covered gets repainted.
    if (band_) damage_rect(band_->box());
    band_.reset();
    rubber_banding_ = false;
    status_message(nullptr);
}

void GlyphSelectionTool::on_modifiers_changed(GraphicKeyEvent& e) {
    set_pick_mode_by_key(&e, false);
    if (sub_tool_ && inq_toolkit()) {
        sub_tool_->deactivate(*inq_toolkit());
        // Must come before activate: while a sub-tool is set, on_activate would pass the call on
        // to it instead of resetting this tool.
        sub_tool_.reset();
        activate(*inq_toolkit());
        update_cursor();
    }
    set_snapping_enabled(!(e.modifiers & held_keys::kRightAlt));
}

bool GlyphSelectionTool::on_key_down(GraphicKeyEvent& e) {
    if (sub_tool_) return sub_tool_->key_down(e);
    return set_pick_mode_by_key(&e, true);
}

bool GlyphSelectionTool::on_key_up(GraphicKeyEvent& e) {
    if (sub_tool_) return sub_tool_->key_up(e);
    return set_pick_mode_by_key(&e, false);
}

void GlyphSelectionTool::draw_feedback(GlyphPainter* painter) {
    if (sub_tool_)
        sub_tool_->draw_feedback(painter);
    else if (band_)
        draw_zoom_box(*band_, painter);
}

bool GlyphSelectionTool::snap_current(const GraphicEvent& e) { return snap(current_point_, e); }

void GlyphSelectionTool::select_in_rect(const QORRectangle& canvas_rect, const GraphicEvent& e) {
    GlyphCanvas* cursor = selection_cursor();
    if (!cursor) return;
    for (GlyphTreeWalker walk(*cursor, GlyphTreeWalker::kAll); walk.has_current(); walk.next())
        walk.current()->select_in_rect(e.modifiers & held_keys::kShift, &canvas_rect, pick_mode_);
    // The walk changes the glyphs themselves, so the cursor's list has to be gathered again.
    cursor->mark_selection_stale();
}

void GlyphSelectionTool::end_drags(Entries& list) {
    // record_ must already hold the final points, as on_release sets them just before.
    for (auto& c : list) c->end_drag(&record_);
    if (GlyphCanvas* c = selection_cursor()) c->mark_selection_stale();
}

void GlyphSelectionTool::cancel_drags(Entries& list) {
    for (auto& c : list) c->cancel_drag();
}

void GlyphSelectionTool::preview_drags(Entries& list, const QORRectangle&) {
    for (auto& c : list) c->drag(&record_);
}

// Returns to pick mode 0 for every key and refreshes the hint. It returns false, so no key is
// reported as handled.
bool GlyphSelectionTool::set_pick_mode_by_key(const GraphicKeyEvent* e, bool) {
    pick_mode_ = 0;
    show_modifier_hint(e ? e->modifiers : 0);
    return false;
}

// Shift wins when both modifiers are held.
void GlyphSelectionTool::show_modifier_hint(int modifiers) {
    if (modifiers & held_keys::kShift)
        status_message("gtools/SHIFT_SELECT");
    else if (modifiers & held_keys::kRightAlt)
        status_message("gtools/ALTERNATE_SELECT");
    else
        status_message(nullptr);
}

void GlyphSelectionTool::damage_rect(const QORRectangle& canvas_rect) {
    if (GlyphCanvasRoot* host = inq_toolkit() ? inq_toolkit()->inq_host() : nullptr) host->damage(canvas_rect);
}

// The box gets the address of a member of this tool, so it must not be used after the tool is
// gone.
std::unique_ptr<GlyphZoomBox> GlyphSelectionTool::make_rubber_band() {
    return std::make_unique<GlyphZoomBox>(&band_host_);
}

bool GlyphSelectionTool::replaces_selection(const GraphicEvent& e) { return !(e.modifiers & held_keys::kShift); }

bool GlyphSelectionTool::any_wants_double_click(GlyphInstancePtrEDList* list) {
    if (!list) return false;
    for (GlyphCanvas* c : *list)
        if (c && c->inq_option()) return true;
    return false;
}
