/*
 * Keeps one captured rectangle per rule and recomputes the control's place from it at each size
 * change, so rounding does not build up over many resizes. Nothing moves until a capture has found
 * all the ids. The reference size must be set before following starts, as growth is measured from
 * it.
 */
#include "FlexLayout.h"

#include <algorithm>

#include "ControlGeometry.h"

void FlexLayout::add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical) {
    FlexItem item;
    item.id = id;
    item.horizontal = horizontal.clone();
    item.vertical = vertical.clone();
    items_.push_back(std::move(item));
}

void FlexLayout::set_reference_size(int width, int height) {
    reference_width_ = width;
    reference_height_ = height;
}

bool FlexLayout::capture() {
    // A failed pass may have filled some items already; the next pass starts again from the first
    // and overwrites them.
    for (FlexItem& item : items_) {
        WindowRect r;
        // A control not made yet: try again at the next size change.
        if (!owner_->control_rect(item.id, r)) return false;
        item.left = r.x;
        item.top = r.y;
        item.right = r.x + r.width;
        item.bottom = r.y + r.height;
        item.horizontal->capture(*owner_, reference_width_);
        item.vertical->capture(*owner_, reference_height_);
    }
    return true;
}

void FlexLayout::follow(int cx, int cy) {
    if (items_.empty() || owner_ == nullptr) return;
    if (!initialised_) {
        if (!capture()) return;
        initialised_ = true;
    }
    // A window smaller than its reference size never moves controls further.
    const float dx = static_cast<float>(std::max(0, cx - reference_width_));
    const float dy = static_cast<float>(std::max(0, cy - reference_height_));
    for (const FlexItem& item : items_) {
        // With dx 101, a rule of (0.5, 1) moves edges 10 and 90 to 60 and 191, the 50.5 being cut
        // to 50.
        const int left = static_cast<int>(dx * item.horizontal->from()) + item.left;
        const int top = static_cast<int>(dy * item.vertical->from()) + item.top;
        const int right = static_cast<int>(dx * item.horizontal->to()) + item.right;
        const int bottom = static_cast<int>(dy * item.vertical->to()) + item.bottom;
        owner_->move_control(item.id, {left, top, right - left, bottom - top});
    }
}
