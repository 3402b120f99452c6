// What the main frame asks of its current MDI child before it handles a menu
// or accelerator command itself: the child's owner may take the command.
#pragma once

class ChildCommandTarget {
public:
    enum Source { kFromMenu = 0, kFromAccelerator = 1 };
    virtual ~ChildCommandTarget() = default;
    // True when the child took the command.
    virtual bool route_command(int command_id, int source) = 0;
    // Whether the child would take a command that has no code of its own
    // (its menu item is enabled by it); every one unless the child says.
    virtual bool takes_command(int) const { return true; }
};
