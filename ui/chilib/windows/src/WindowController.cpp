/*
 * Keeps the checked and enabled state of a toolbar's buttons and turns their command identifiers
 * into actions, tools and toggles. set_key_table builds the records the other methods search.
 * handle_command hands the matching record's target to the base class, whose set_checked calls
 * come back here and change the records before the toolbar peer is told.
 */
#include "WindowController.h"

#include "ControllerTool.h"
#include "ToolbarPeer.h"
#include "WindowCursors.h"

// Each new record starts unchecked and enabled, so states kept before are lost. A null description
// or button list leaves the table empty.
void WindowController::set_key_table(const ToolbarDescription* d) {
    keys_.clear();
    if (!d || !d->buttons) return;
    for (int i = 0; i < d->button_count; ++i) {
        const ToolbarButton& b = d->buttons[i];
        keys_.push_back(KeyRecord{b.command, b.target, b.kind});
    }
}

void WindowController::set_enabled_item(int id, bool on) {
    // Several buttons may share a target, and all of them change.
    for (KeyRecord& r : keys_)
        if (r.target == id) r.enabled = on;
    ToolController::set_enabled_item(id, on);
}

void WindowController::set_checked(int id, bool on) {
    for (KeyRecord& r : keys_)
        if (r.target == id) r.checked = on;
    ToolController::set_checked(id, on);
}

void WindowController::update_cursor_self() { apply_window_cursor(view(), tool() ? tool()->inq_cursor() : nullptr); }

void WindowController::show_toolbar_state() {
    if (toolbar()) toolbar()->show_states(*this);
}

bool WindowController::handle_command(int command_id) {
    for (const KeyRecord& r : keys_) {
        if (r.command_id != command_id) continue;
        const int target = r.target;  // the table may change under the call
        switch (r.kind) {
        case kAction: run_action(target); break;
        case kTool: select_tool(target); break;
        case kToggle: run_toggle(target); break;
        default: break;
        }
        return true;
    }
    return false;
}

bool WindowController::button_state(int command_id, bool& checked, bool& enabled) const {
    for (const KeyRecord& r : keys_) {
        if (r.command_id != command_id) continue;
        checked = r.checked;
        enabled = r.enabled;
        return true;
    }
    return false;
}
