// The answer of a toolbar shared by a family of windows: the states of the
// window controller that the family counts as active (none: no answer).
#pragma once
#include "ToolbarController.h"

class WindowController;

class ActiveControllerAnswer : public ToolbarController {
public:
    using Source = WindowController* (*)();
    explicit ActiveControllerAnswer(Source active) : active_(active) {}
    bool button_state(int command, bool* checked, bool* enabled) const override;
    bool is_active() const override;

private:
    Source active_;
};
