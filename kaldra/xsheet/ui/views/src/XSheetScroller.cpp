/*
 * Ties the two scroll bars to the x-sheet canvas, working in fractions from 0 to 1. Bar movements
 * enter through scrolled(), which passes them to set_horizontal() and set_vertical(); the update
 * methods go the other way and set a bar from the view's size and position. Horizontal scrolling
 * shifts the canvas origin, while vertical scrolling is left to the root view. Without a canvas or
 * root view the methods do nothing.
 */
#include "XSheetScroller.h"

#include <algorithm>
#include <cmath>

#include "QORApp_PBC.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

namespace {

void update_windows_now() {
    if (QORApp_PBC* app = QORApp_PBC::instance()) app->update_all_windows();
}

}  // namespace

XSheetScroller::XSheetScroller(XSheetCanvas* canvas, QScrollBar* horizontal, QScrollBar* vertical)
    : ScrollBarBinder(horizontal, vertical), canvas_(canvas) {}

// A negative h or v leaves that axis alone. The vertical bar counts from the bottom, so v = 1
// becomes fraction 0, the top of the sheet.
void XSheetScroller::scrolled(double h, double v) {
    if (canvas_ == nullptr || canvas_->root_view() == nullptr) return;
    if (h >= 0.0) {
        set_horizontal(h);
        horizontal_ = h;
        update_windows_now();
    }
    if (v >= 0.0) {
        set_vertical(1.0 - v);
        vertical_ = 1.0 - v;
        update_windows_now();
    }
}

void XSheetScroller::set_vertical(double x) {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    // Editing is suspended before the rows move, and the editor is placed again once they have
    // their new positions.
    canvas_->suspend_editing();
    root->scroll_to_fraction(x);
    canvas_->damage_rect(root->bounds());
    canvas_->place_editor();
}

void XSheetScroller::set_horizontal(double x) {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    pending_ = false;
    const double w = canvas_->inq_world_rect().width();
    const double s = root->inq_width();
    // A sheet 1000 wide in a window of 400 at x = 0.5 gives origin 300; a sheet that fits stays at
    // 0.
    const double nx = s > w ? std::trunc((s - w) * x) : 0.0;
    if (nx != canvas_->inq_origin().x) {
        canvas_->set_origin(nx, canvas_->inq_origin().y);
        // The pinned column moves along with the origin, which keeps it at the window's left edge.
        if (auto* pinned = dynamic_cast<ColumnView*>(root->pinned_column())) {
            pinned->set_origin(Vector2(nx + 1.0, pinned->origin().y));
            pinned->layout_children();
        }
        canvas_->add_damage(canvas_->inq_world_rect());
    }
    horizontal_bar_ = x;
    set_bar(kHorizontal, s > 0.0 ? w / s : 1.0, x);
}

// Only records the wanted fraction; set_horizontal() drops the pending request when it runs.
void XSheetScroller::scroll_to_show(const QORRectangle& r) {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    const QORRectangle world = canvas_->inq_world_rect();
    if (world.min_x() < r.min_x() && world.max_x() > r.max_x()) return;
    const double b = root->inq_width() - world.width();
    if (b < 0.0) return;
    // With r starting at 500, a pinned width of 100 and b = 800 the fraction is 0.5: origin 400
    // puts r just right of the pinned column.
    pending_fraction_ = b > 0.0 ? std::clamp((r.min_x() - root->pinned_width()) / b, 0.0, 1.0) : 0.0;
    pending_ = true;
}

void XSheetScroller::canvas_resized() {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    update_vertical_bar(root->inq_scroll_fraction());
    if (root->inq_width() > canvas_->inq_world_rect().width()) {
        update_horizontal_bar(horizontal_);
        return;
    }
    update_horizontal_bar(0.0);
    canvas_->set_origin(0.0, canvas_->inq_origin().y);
    if (auto* pinned = dynamic_cast<ColumnView*>(root->pinned_column())) {
        pinned->set_origin(Vector2(1.0, pinned->origin().y));
        pinned->layout_children();
    }
    canvas_->add_damage(canvas_->inq_world_rect());
}

void XSheetScroller::update_vertical_bar(double x) {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    vertical_bar_ = x;
    const double total = root->inq_total_height();
    // The bar's own positions run from the bottom: the top of the sheet is 1.
    set_bar(kVertical, total > 0.0 ? canvas_->inq_world_rect().height() / total : 1.0, 1.0 - x);
}

void XSheetScroller::update_horizontal_bar(double x) {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    horizontal_bar_ = x;
    const double s = root->inq_width();
    set_bar(kHorizontal, s > 0.0 ? canvas_->inq_world_rect().width() / s : 1.0, x);
}
