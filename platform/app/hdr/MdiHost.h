// The MDI client of the main frame and its status bar, as the frame's logic
// sees them: visible children in stacking order, activation, arrangement, and
// a status bar with a message pane and Caps Lock and Num Lock indicators.
#pragma once
#include <string>
#include <vector>

class MdiHost {
public:
    virtual ~MdiHost() = default;
    // Titles of the visible children, the topmost first.
    virtual std::vector<std::string> visible_titles() const = 0;
    // Activates the k-th visible child from the top (restoring it first when
    // it is minimised and no child is maximised); false when there is none.
    virtual bool activate_visible(int k) = 0;
    // The children that are not minimised, staggered by a title bar each from
    // the top left, the topmost last, each at least two thirds of the client
    // area (the run starts again at the corner when they would reach past it).
    virtual void cascade() = 0;
    // Children one above another, each the full width.
    virtual void tile_horizontally() = 0;
    // Children side by side, each the full height.
    virtual void tile_vertically() = 0;
};

class StatusPanes {
public:
    virtual ~StatusPanes() = default;
    virtual void set_message(const std::string& text) = 0;
    virtual std::string message() const = 0;
    // Lock indicators: lit when the lock is on.
    virtual void set_locks(bool caps, bool num) = 0;
};
