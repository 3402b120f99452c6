/*
 * Answers for whichever window controller active_ returns at the moment of each call; with none
 * there is no state and no activity.
 */
#include "ActiveControllerAnswer.h"

#include "WindowController.h"

bool ActiveControllerAnswer::button_state(int command, bool* checked, bool* enabled) const {
    WindowController* t = active_ != nullptr ? active_() : nullptr;
    bool c = false, e = false;
    // On false the caller's outputs stay untouched.
    if (t == nullptr || !t->button_state(command, c, e)) return false;
    if (checked != nullptr) *checked = c;
    if (enabled != nullptr) *enabled = e;
    return true;
}

bool ActiveControllerAnswer::is_active() const {
    WindowController* t = active_ != nullptr ? active_() : nullptr;
    return t != nullptr && t->is_active();
}
