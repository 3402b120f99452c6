// Moves the controls of a resizable window by fixed fractions of the growth of
// its client area beyond a reference size. Controls are captured at the first
// size change that finds them all.
#pragma once
#include <memory>
#include <vector>

#include "FlexRules.h"

class ControlGeometry;

// One governed control: its id, the rectangle captured in the window's client
// coordinates and its own copies of the rules.
struct FlexItem {
    int id = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::unique_ptr<FlexRule> horizontal, vertical;
};

class FlexLayout {
public:
    explicit FlexLayout(ControlGeometry* owner) : owner_(owner) {}

    // Appends an item with clones of both rules.
    void add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical);
    void set_reference_size(int width, int height);
    // Follows a new client size (cx, cy).
    void follow(int cx, int cy);

    bool initialised() const { return initialised_; }
    int reference_width() const { return reference_width_; }
    int reference_height() const { return reference_height_; }
    int item_count() const { return static_cast<int>(items_.size()); }

private:
    bool capture();
    ControlGeometry* owner_;
    int reference_width_ = 0, reference_height_ = 0;
    std::vector<FlexItem> items_;
    bool initialised_ = false;
};
