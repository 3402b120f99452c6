/*
 * Passes pointer and key events to the one tool it owns and changes that tool by button and held
 * modifiers. A change goes through select_tool, which has the new tool made, and set_tool, which
 * deletes the old one. table_ holds tool ids by button row and modifier, -1 for an empty place;
 * its left unmodified entry remembers the base tool to come back to. Actions, toggles and key
 * hooks run between the tool's deactivation and its activation.
 */
#include "ToolController.h"

#include "ControllerTool.h"
#include "KeyboardState.h"
#include "QORWindow_PBC.h"
#include "ToolbarPeer.h"
#include "WindowHost.h"

namespace {
constexpr int kAnyModifier = held_keys::kShift | held_keys::kControl | held_keys::kLeftAlt | held_keys::kRightAlt;
}

ToolController::ToolController() {
    for (auto& row : table_)
        for (int& e : row) e = -1;
}

ToolController::~ToolController() { delete tool_; }

bool ToolController::in_drag() { return window_host() && window_host()->in_drag(); }

// The first modifier held in this order wins: shift and control together give the shift column.
int ToolController::column_for(int m) {
    if (m & held_keys::kShift) return kShiftColumn;
    if (m & held_keys::kControl) return kControlColumn;
    if (m & held_keys::kLeftAlt) return kLeftAltColumn;
    if (m & held_keys::kRightAlt) return kRightAltColumn;
    return kNoModifier;
}

int ToolController::tool_for(int row, int modifiers) const {
    const int e = table_[row][column_for(modifiers)];
    if (e != -1) return e;
    if (table_[kLeftRow][kNoModifier] != -1) return table_[kLeftRow][kNoModifier];
    return current_id_;
}

bool ToolController::select_tool(int id) {
    if (!enabled_) return false;
    ControllerTool* t = create_tool(id);
    if (!t) return false;
    const int previous = current_id_;
    set_tool(t);
    // Off before on, so that choosing the current id again leaves its button checked.
    set_checked(previous, false);
    set_checked(id, true);
    // Set last: while set_tool activates the new tool, current_tool_id still gives the previous
    // id.
    current_id_ = id;
    return true;
}

void ToolController::run_action(int id) {
    if (!enabled_ || in_drag()) return;
    if (tool_) tool_->deactivate(*this);
    do_action(id);
    // tool_ is read again, as do_action may have replaced the tool.
    if (tool_) tool_->activate(*this);
}

void ToolController::run_toggle(int id) {
    if (!enabled_ || in_drag()) return;
    if (tool_) tool_->deactivate(*this);
    const bool state = toggle_state(id);
    set_checked(id, state);
    if (tool_) tool_->activate(*this);
}

void ToolController::set_enabled_item(int id, bool on) {
    if (peer_) peer_->set_enabled(id, on);
}

void ToolController::set_active(bool on) {
    if (on == active_) return;
    active_ = on;
    if (peer_) peer_->set_active(is_active());
}

void ToolController::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (tool_) {
        if (on) {
            tool_->activate(*this);
            if (window_) window_->update_cursor();
        } else {
            tool_->deactivate(*this);
        }
    }
    if (peer_) peer_->set_active(is_active());
}

void ToolController::button_down(GraphicEvent& e) {
    if (!enabled_) return;
    last_modifiers_ = e.modifiers;
    if (e.button == GraphicEvent::kMiddle) {
        if (!middle_switching_) return;
        // Records the base tool before the middle tool takes over, for button_up to find. With a
        // modifier held it is skipped, since the current tool may be one the modifier chose.
        if (!(e.modifiers & kAnyModifier)) table_[kLeftRow][kNoModifier] = current_id_;
        const int t = tool_for(kMiddleRow, e.modifiers);
        if (t != current_id_) select_tool(t);
    }
    if (tool_) tool_->press(e);
}

void ToolController::drag(GraphicEvent& e) {
    if (!enabled_) return;
    last_modifiers_ = e.modifiers;
    if (tool_) tool_->drag(e);
}

void ToolController::button_up(GraphicEvent& e) {
    if (!enabled_) return;
    last_modifiers_ = e.modifiers;
    const bool middle = e.button == GraphicEvent::kMiddle;
    if (middle && !middle_switching_) return;
    // The tool that got the press gets the release before any switch. With tool 2 current and 5
    // for the middle button, the press records 2 and selects 5; the release goes to 5, then 2 is
    // selected.
    if (tool_) tool_->release(e);
    if (middle) {
        // The base tool comes back.
        const int t = tool_for(kLeftRow, last_modifiers_);
        if (t != current_id_) select_tool(t);
    }
}

void ToolController::pointer_move(GraphicEvent& e) {
    if (!enabled_) return;
    last_modifiers_ = e.modifiers;
    if (tool_) tool_->move(e);
}

void ToolController::wheel(GraphicEvent& e) {
    if (!enabled_) return;
    last_modifiers_ = e.modifiers;
    if (tool_) tool_->wheel(e);
}

void ToolController::pointer_leave() {
    if (enabled_ && tool_) tool_->leave();
}

bool ToolController::key_down(GraphicKeyEvent& e) {
    if (!enabled_) return false;
    if (tool_ && tool_->key_down(e)) return true;
    if (in_drag()) return false;
    if (tool_) tool_->deactivate(*this);
    const bool handled = key_down_hook(e);
    if (tool_) tool_->activate(*this);
    return handled;
}

bool ToolController::key_up(GraphicKeyEvent& e) {
    if (!enabled_) return false;
    if (tool_ && tool_->key_up(e)) return true;
    if (in_drag()) return false;
    if (tool_) tool_->deactivate(*this);
    const bool handled = key_up_hook(e);
    if (tool_) tool_->activate(*this);
    return handled;
}

void ToolController::modifier_change(GraphicKeyEvent& e) {
    // The precise cursor follows caps lock even while the controller is disabled.
    if (window_) {
        const bool precise = e.modifiers & held_keys::kCapsLock;
        if (precise != window_->precise_cursor) {
            window_->precise_cursor = precise;
            window_->update_cursor();
        }
    }
    if (!enabled_) return;
    // last_modifiers_ still holds the state before this event, so the base tool is recorded only
    // if nothing was held. With tool 2 current and 7 in the left row's shift column, pressing
    // shift records 2 and selects 7; letting go leaves the entry at 2 and selects 2 again.
    if (!(last_modifiers_ & kAnyModifier)) table_[kLeftRow][kNoModifier] = current_id_;
    last_modifiers_ = e.modifiers;
    if (!in_drag()) {
        // Read without tool_for's fallback, so a modifier with no entry keeps the current tool.
        const int t = table_[kLeftRow][column_for(e.modifiers)];
        if (t != -1 && t != current_id_) select_tool(t);
    }
    forward_key(e);
}

void ToolController::set_middle_button_tool(int id) {
    middle_switching_ = id != -1;
    if (middle_switching_) table_[kMiddleRow][kNoModifier] = id;
}

void ToolController::forward_key(GraphicKeyEvent& e) {
    if (enabled_ && tool_) tool_->modifiers_changed(e);
}

void ToolController::refresh() {
    if (tool_) tool_->refresh();
}

void ToolController::set_event_override(GraphicEvent* e) {
    override_ = e;
    scratch_.reset();
}

GraphicEvent* ToolController::scratch_event() {
    if (override_) return override_;
    // Frees the record an earlier call returned, so callers must not keep that pointer.
    scratch_ = std::make_unique<GraphicEvent>();
    return scratch_.get();
}

// Takes ownership of t. The tool already held is neither deactivated nor deleted when passed
// again, only activated once more if enabled.
void ToolController::set_tool(ControllerTool* t) {
    if (tool_ && tool_ != t) {
        if (enabled_) tool_->deactivate(*this);
        delete tool_;
    }
    tool_ = t;
    if (tool_ && enabled_) tool_->activate(*this);
    if (window_)
        window_->update_cursor();
    else
        update_cursor_self();
}

void ToolController::set_checked(int id, bool on) {
    if (peer_) peer_->set_checked(id, on);
}
