// What the main frame asks of its current MDI child before it handles a menu
// or accelerator command itself: the child's owner may take the command.
#pragma once

class ChildCommandTarget {
public:
    enum Source { kFromMenu = 0, kFromAccelerator = 1 };
    virtual ~ChildCommandTarget() = default;
    // True when the child took the command.
    virtual bool route_command(int command_id, int source) = 0;
    // Whether the child's menu item for the command is enabled.
    virtual bool takes_command(int /*command_id*/) const { return true; }
};
