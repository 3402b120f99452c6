/*
 * Turns whole-pixel offsets between a control and its anchor into new control rectangles.
 * Measuring stores the offsets; applying reads the anchor again, adds them and passes the result
 * to move_control. An apply before any measure does nothing. The grid rule changes only which
 * rectangle counts as the anchor and shares the edge rule's measuring and placing.
 */
#include "ResizeRule.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncates towards zero into +-1e6; not a number or an infinity is 0.
int trunc_int(double v) {
    constexpr double kLimit = 1.0e6;
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined behaviour.
    if (v >= -kLimit && v <= kLimit) return static_cast<int>(v);  // the usual case, NaN fails both
    if (!std::isfinite(v)) return 0;
    return v > 0 ? static_cast<int>(kLimit) : -static_cast<int>(kLimit);
}

ResizeBox box_of(const WindowRect& r) {
    return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.x + r.width),
            static_cast<double>(r.y + r.height)};
}

}  // namespace

ResizeBox ResizeRule::control_rect(int id) const {
    if (!owner_) return {};
    if (id == kOwner) {
        // Set only while apply_within runs; at other times the size is read from the owner.
        if (client_) return *client_;
        return {0, 0, static_cast<double>(owner_->client_width()), static_cast<double>(owner_->client_height())};
    }
    WindowRect r;
    if (!owner_->control_rect(id, r)) return {};
    return box_of(r);
}

void ResizeRule::move_control(int id, const ResizeBox& r) {
    if (!owner_) return;
    const int x = trunc_int(r.left), y = trunc_int(r.top);
    // The size is truncated from the difference, not from truncated edges, so a control at 180.5
    // to 220.5 lands at 180 and keeps its width of 40.
    owner_->move_control(id, {x, y, trunc_int(r.right - r.left), trunc_int(r.bottom - r.top)});
}

// ---- EdgeResizeRule

void EdgeResizeRule::measure_against(const ResizeBox& a) {
    const ResizeBox c = own_rect();
    left_ = trunc_int(c.left - a.left);
    right_ = trunc_int(c.right - a.right);
    bottom_ = trunc_int(c.bottom - a.bottom);
    top_ = trunc_int(c.top - a.top);
    measured_ = true;
}

void EdgeResizeRule::measure() { measure_against(anchor_rect()); }

void EdgeResizeRule::measure_in(int width, int height) {
    // The given size stands in for the owner only; it goes through anchor_cell so that a grid rule
    // measures against its cell, as it does when applying.
    const ResizeBox a = anchor_ == kOwner ? anchor_cell({0, 0, static_cast<double>(width), static_cast<double>(height)})
                                          : anchor_rect();
    measure_against(a);
}

void EdgeResizeRule::apply() {
    if (!measured_) return;
    const ResizeBox a = anchor_rect(), c = own_rect();
    ResizeBox n;
    // One axis: the anchor's leading and trailing edge, the offsets, the size kept.
    auto place = [](int mode, double a0, double a1, double off0, double off1, double size, double& n0, double& n1) {
        switch (mode) {
        // For a control at 60 to 100 in a width of 400, off1 is -300; at width 500 it moves to 160
        // to 200.
        case kTrailingEdge: n1 = a1 + off1; n0 = n1 - size; break;
        // Ignores the measured offsets, so the first apply can already move the control.
        case kCentre: n0 = (a0 + a1) / 2 - size / 2; n1 = (a0 + a1) / 2 + size / 2; break;
        case kFill: n0 = a0 + off0; n1 = a1 + off1; break;
        default: n0 = a0 + off0; n1 = n0 + size; break;
        }
    };
    place(horizontal_, a.left, a.right, left_, right_, c.width(), n.left, n.right);
    place(vertical_, a.top, a.bottom, top_, bottom_, c.height(), n.top, n.bottom);
    if (!(n == c)) move_control(control_, n);
}

// ---- FillResizeRule

void FillResizeRule::measure_against(const ResizeBox& a) {
    measured_ = true;
    const ResizeBox c = control_rect(control_);
    // A control at left 20 in an owner 400 wide gives -19, so apply places it from 19 to 381. The
    // right side mirrors the left margin; the control's own right edge is not read.
    horizontal_margin_ = trunc_int(a.left - c.left + 1);
    vertical_margin_ = 1;
}

void FillResizeRule::measure() { measure_against(control_rect(anchor_)); }

void FillResizeRule::measure_in(int width, int height) {
    measure_against(anchor_ == kOwner ? ResizeBox{0, 0, static_cast<double>(width), static_cast<double>(height)}
                                      : control_rect(anchor_));
}

void FillResizeRule::apply() {
    if (!measured_) return;
    ResizeBox a = control_rect(anchor_);
    a.left -= horizontal_margin_;
    a.right += horizontal_margin_;
    a.top -= vertical_margin_;
    a.bottom += vertical_margin_;
    move_control(control_, a);
}

// ---- GridResizeRule

GridResizeRule::GridResizeRule(int anchor, int control, int horizontal, int vertical, int rows, int columns, int row,
                               int column, int margin)
    : EdgeResizeRule(anchor, control, horizontal, vertical), rows_(std::max(1, rows)), columns_(std::max(1, columns)),
      row_(std::max(0, row)), column_(std::max(0, column)), margin_(margin) {}

ResizeBox GridResizeRule::anchor_cell(const ResizeBox& anchor) const {
    ResizeBox r{anchor.left + margin_, anchor.top + margin_, anchor.right - margin_, anchor.bottom - margin_};
    // Cells are whole pixels and the remainder stays unused at the far edge: 211 less margins of 5
    // is 201, so two columns are 100 wide and column 1 spans 105 to 205. The constructor keeps
    // both counts at 1 or more, so neither division is by zero.
    const double cell_width = std::trunc(r.width() / columns_), cell_height = std::trunc(r.height() / rows_);
    const double left = r.left + column_ * cell_width, top = r.top + row_ * cell_height;
    // A column starting past the right edge falls back to the first column's place; rows do
    // likewise.
    if (left <= r.right) r.left = left;
    if (top <= r.bottom) r.top = top;
    r.right = r.left + cell_width;
    r.bottom = r.top + cell_height;
    return r;
}
