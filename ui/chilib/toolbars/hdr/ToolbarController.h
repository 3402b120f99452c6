// What a command toolbar needs of the window controllers of its family: the
// state of a button's key-table record, and who answers for the family.
#pragma once

class CommandToolBar;

class ToolbarController {
public:
    virtual ~ToolbarController();
    // The record of a command identifier; false when the key table has none.
    virtual bool button_state(int command, bool* checked, bool* enabled) const = 0;
    virtual bool is_active() const = 0;
};

// The link from a toolbar to the windows of its family (the application's
// active window). Both calls are direct, on the user-interface thread.
class ToolbarRouter {
public:
    virtual ~ToolbarRouter();
    // At idle: the active window of the family, when there is one, answers by
    // calling bar.show_states with its controller.
    virtual void ask_active_controller(CommandToolBar& bar) = 0;
    // A button was pressed: the command goes to the active window of the family.
    virtual void send_command(CommandToolBar& bar, int command) = 0;
};
