/*
 * Drives an ordered list of resize rules over one owner's controls. Measuring gives each rule the
 * owner, lets it record its offsets, then applies the list at once; later applies reuse those
 * offsets against the current client size. Order matters, because a rule reads its anchor after
 * earlier rules have moved it. The builders therefore add the rule that fills the owner ahead of
 * the rules anchored to that control.
 */
#include "ControlResizer.h"

#include <cmath>

void ControlResizer::add_rule(ResizeRule* rule) {
    if (rule) rules_.emplace_back(rule);
}

void ControlResizer::measure(int id) {
    if (measured_ || !owner_) return;
    const WindowRect owner = owner_->window_rect();
    WindowRect ref = owner;
    if (id != ResizeRule::kOwner) {
        WindowRect c;
        if (!owner_->control_screen_rect(id, c)) c = {};
        // The extra 1 puts the grown rectangle one pixel outside the owner's top-left. With c.x
        // 124, owner.x 100 and width 200, dx is 25 and the reference width 250.
        const int dx = c.x - owner.x + 1, dy = c.y - owner.y + 1;
        ref = {c.x - dx, c.y - dy, c.width + 2 * dx, c.height + 2 * dy};
    }
    reference_width_ = ref.width;
    reference_height_ = ref.height;
    // All rules measure before any is applied, so every offset comes from the untouched layout.
    for (auto& rule : rules_) {
        rule->set_owner(owner_);
        rule->measure();
    }
    measured_ = true;
    apply();
}

void ControlResizer::measure_with_size(int width, int height) {
    reference_width_ = width;
    reference_height_ = height;
    for (auto& rule : rules_) {
        rule->set_owner(owner_);
        rule->measure_in(width, height);
    }
    // Also turns a later measure(id) into a no-op.
    measured_ = true;
    apply();
}

void ControlResizer::apply() {
    if (!measured_ || rules_.empty()) return;
    // Reached through measure_with_size, which accepts a null owner; the rules then move nothing.
    if (!owner_) {
        for (auto& rule : rules_) rule->apply();
        return;
    }
    const ResizeBox client{0, 0, static_cast<double>(owner_->client_width()), static_cast<double>(owner_->client_height())};
    for (auto& rule : rules_) rule->apply_within(client);
}

ResizeRule* ControlResizer::rule_for(int id) const {
    // With several rules for one control, the first added wins. The list keeps ownership.
    for (const auto& rule : rules_)
        if (rule->control_id() == id) return rule.get();
    return nullptr;
}

void ControlResizer::min_track_size(const ControlGeometry& window, int& width, int& height) const {
    window.outer_size(reference_width_, reference_height_, width, height);
}

namespace {
template <class F>
void each_id(std::initializer_list<int> ids, F f) {
    for (int id : ids) {
        if (id == -1) return;
        f(id);
    }
}
}  // namespace

void add_resize_chain(ControlResizer& r, int first, int second, std::initializer_list<int> ids) {
    if (first != -1) r.add_rule(new FillResizeRule(ResizeRule::kOwner, first));
    // When first is -1 it equals kOwner, so second is centred on the window itself.
    r.add_rule(new EdgeResizeRule(first, second, EdgeResizeRule::kCentre, EdgeResizeRule::kLeadingEdge));
    each_id(ids, [&](int id) { r.add_rule(new EdgeResizeRule(second, id, 0, 0)); });
}

void add_centred_column(ControlResizer& r, int anchor, std::initializer_list<int> ids) {
    if (anchor != -1) r.add_rule(new FillResizeRule(ResizeRule::kOwner, anchor));
    each_id(ids, [&](int id) { r.add_rule(new EdgeResizeRule(anchor, id, EdgeResizeRule::kCentre, 0)); });
}

void add_anchored_rows(ControlResizer& r, int anchor, std::initializer_list<int> left, std::initializer_list<int> fill,
                       std::initializer_list<int> right) {
    if (anchor != -1) r.add_rule(new FillResizeRule(ResizeRule::kOwner, anchor));
    each_id(left, [&](int id) { r.add_rule(new EdgeResizeRule(anchor, id, EdgeResizeRule::kLeadingEdge, 0)); });
    each_id(fill, [&](int id) { r.add_rule(new EdgeResizeRule(anchor, id, EdgeResizeRule::kFill, 0)); });
    each_id(right, [&](int id) { r.add_rule(new EdgeResizeRule(anchor, id, EdgeResizeRule::kTrailingEdge, 0)); });
}
