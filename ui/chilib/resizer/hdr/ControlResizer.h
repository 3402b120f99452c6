// Keeps the controls of a dialog, form or page in place when it changes size:
// an ordered list of resize rules, measured once against the controls'
// positions and then applied on every size change. Its reference size gives
// the owner's minimum tracking size.
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "ResizeRule.h"

class ControlResizer {
public:
    explicit ControlResizer(ControlGeometry* owner) : owner_(owner) {}
    ControlResizer(const ControlResizer&) = delete;
    ControlResizer& operator=(const ControlResizer&) = delete;

    // Takes the rule.
    void add_rule(ResizeRule* rule);
    // Once: the reference is the owner's window (-1) or the control grown by
    // its inset from the owner; later calls do nothing.
    void measure(int id);
    // Every time: against the given reference size.
    void measure_with_size(int width, int height);
    // Every rule in order, once measured.
    void apply();
    ResizeRule* rule_for(int id) const;
    // The outer size of a window whose client area has the reference size.
    void min_track_size(const ControlGeometry& window, int& width, int& height) const;

    bool measured() const { return measured_; }
    int reference_width() const { return reference_width_; }
    int reference_height() const { return reference_height_; }
    int rule_count() const { return static_cast<int>(rules_.size()); }

private:
    ControlGeometry* owner_;
    std::vector<std::unique_ptr<ResizeRule>> rules_;
    bool measured_ = false;
    int reference_width_ = 0, reference_height_ = 0;
};

// Builders of inspector pages; each id list stops at the first -1.
// first (unless -1) fills the owner, second is centred on first, the list
// hangs from second's top-left.
void add_resize_chain(ControlResizer& r, int first, int second, std::initializer_list<int> ids);
// anchor (unless -1) fills the owner; the list is centred on it horizontally.
void add_centred_column(ControlResizer& r, int anchor, std::initializer_list<int> ids);
// anchor (unless -1) fills the owner; the lists keep their left edge, stretch,
// or keep their right edge against it.
void add_anchored_rows(ControlResizer& r, int anchor, std::initializer_list<int> left,
                       std::initializer_list<int> fill, std::initializer_list<int> right);
