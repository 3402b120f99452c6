/*
 * Connects the sheet view to its window: it turns keys, resizes and scrolling into calls on the
 * root view, and owns the editor that types into cells. Layout and scrollbar changes are left
 * pending by other objects and carried out in update(), before the base class updates. Vertical
 * scrolling changes the view's first frame, while sideways scrolling moves the canvas origin. The
 * root view is not owned, and most methods still work when it, the scroller or the editor is
 * absent.
 */
#include "XSheetCanvas.h"

#include <algorithm>
#include <cmath>

#include "BaseCell.h"
#include "CellTextEditor.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "QORWindow.h"
#include "XSheetScroller.h"
#include "XSheetTool.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

XSheetCanvas::XSheetCanvas() = default;

// Takes ownership; an editor set earlier is destroyed here.
void XSheetCanvas::set_cell_editor(std::unique_ptr<CellTextEditor> editor) { editor_ = std::move(editor); }

void XSheetCanvas::suspend_editing() {
    if (editor_ != nullptr && editor_->active()) editor_->stop(CellTextEditor::kNone);
}

void XSheetCanvas::place_editor() {
    SubColumnView* owner = editor_ != nullptr ? editor_->owner() : nullptr;
    if (owner == nullptr || editor_->cell() == nullptr) return;
    const int frame = editor_->cell()->frame();
    // A cell above the first visible frame gets row -100 instead of its own; frame 0 or lower
    // keeps its number.
    const bool shown = !(frame > 0 && frame < owner->inq_first_frame());
    QORRectangle r;
    owner->inq_edit_box_rect(r, shown ? frame : -100);
    editor_->move_box(r);
}

bool XSheetCanvas::key_pressed(GraphicKeyEvent& e) {
    constexpr int kReturnCode = 11;
    SubColumnView* view = root_view_ != nullptr ? root_view_->current_view() : nullptr;
    BaseCell* cell = view != nullptr ? view->cell_at_frame(root_view_->current_frame()) : nullptr;
    // Control or Alt with a character is a command, not text (held_keys bits 2, 4, 8).
    const bool typed = e.character >= 32 && e.character < 127 && (e.modifiers & 14) == 0;
    // Typing starts an edit with that character as its first text, while Return passes null and so
    // supplies none. An editor that is already active is left alone, and a refused edit falls
    // through to the base class.
    if (cell != nullptr && editor_ != nullptr && !editor_->active() && (typed || e.key_code == kReturnCode)) {
        const char text[2] = {static_cast<char>(e.character), 0};
        const QORString first(text);
        if (view->begin_text_edit(cell, typed ? &first : nullptr)) return true;
    }
    return WindowGraphicCanvas::key_pressed(e);
}

XSheetCanvas::~XSheetCanvas() {
    // The views belong to the window: none may go with the display list.
    if (root_view_ != nullptr) {
        root_view_->detach_cell_views();
        detach_graphic(root_view_);
    }
}

void XSheetCanvas::set_root_view(XSheetView* view) {
    // Clear the selection while root_view_ still names the old view.
    clear_selection();
    root_view_ = view;
    if (view != nullptr) view->raise_row_height(static_cast<int>(view->inq_needed_row_height()));
}

void XSheetCanvas::set_scroller(XSheetScroller* scroller) {
    scroller_ = scroller;
    set_custom_scroller(scroller);
}

void XSheetCanvas::scroll_to_show(const QORRectangle& r) {
    if (scroller_ != nullptr) scroller_->scroll_to_show(r);
}

void XSheetCanvas::update() {
    if (root_view_ != nullptr) {
        auto* host = dynamic_cast<XSheetViewHost*>(inq_window());
        // Rows are refiltered before layout, so that the layout works on the new set of rows. Both
        // steps are skipped when the window is not an XSheetViewHost.
        if (host != nullptr && host->rows_pending) host->refilter_rows();
        if (host != nullptr && host->layout_pending) {
            root_view_->layout_children();
            host->layout_pending = false;
            pending_damage_.unite_rect(inq_world_rect());
        }
        // The waiting scroll position is a fraction, so it is applied after layout has had its
        // chance to run.
        if (scroller_ != nullptr && scroller_->pending()) {
            const double f = scroller_->pending_fraction();
            scroller_->set_horizontal(f);
            scroller_->update_horizontal_bar(f);
        }
    }
    // The pending area serves only as a flag here: whatever its size, damage() is called without a
    // rectangle.
    if (!pending_damage_.is_empty()) {
        pending_damage_ = BoundRect();
        damage();
    }
    WindowGraphicCanvas::update();
}

void XSheetCanvas::draw_graphics(const QORRectangle& r) {
    GraphicCanvasPainter* p = inq_painter();
    if (root_view_ == nullptr || p == nullptr) {
        WindowGraphicCanvas::draw_graphics(r);
        return;
    }
    // The sheet paints itself in place of the base class drawing, and tool feedback follows so
    // that it lies on top.
    root_view_->draw_sheet(*p, r);
    if (auto* tool = dynamic_cast<XSheetTool*>(GraphicTool::of(inq_event_handler())); tool != nullptr && tool->has_feedback())
        tool->draw_feedback(*p);
}

void XSheetCanvas::after_show(const QORRectangle& r) {
    pending_damage_ = BoundRect();
    WindowGraphicCanvas::after_show(r);
    if (root_view_ != nullptr) root_view_->reset_refresh();
    if (editor_ != nullptr) editor_->refresh_edit_box();
}

void XSheetCanvas::resized(const QORRectangle& r) {
    WindowGraphicCanvas::resized(r);
    if (root_view_ == nullptr) return;
    // Fit first, then lay out the children; the host hears of the new size only once both are
    // done.
    root_view_->fit_to_canvas();
    root_view_->layout_children();
    if (auto* host = dynamic_cast<XSheetViewHost*>(inq_window())) host->sheet_resized();
}

void XSheetCanvas::set_auto_scroll_permissions(bool horizontal, bool vertical) {
    scroll_sideways_ = horizontal;
    scroll_frames_ = vertical;
    set_auto_scroll(horizontal || vertical);
}

// Scrolls by one frame per call while the pointer is above or below the canvas, and sideways by
// the distance it has overshot. Returns true only if the first frame or the origin was changed.
bool XSheetCanvas::auto_scroll(const GraphicEvent& e) {
    if (root_view_ == nullptr) return false;
    const QORRectangle w = inq_world_rect();
    const Vector2 p = e.position;
    bool moved = false;
    if (scroll_frames_ && (p.y < w.min_y() || p.y > w.max_y())) {
        // The upper limit first, then 1: a short sheet stays at frame 1.
        int f = root_view_->inq_first_frame() + (p.y < w.min_y() ? 1 : -1);
        // With 50 frames the first frame stops at 40; with 8 the limit is -2, which the next line
        // raises to 1.
        f = std::min(f, root_view_->inq_frame_count() - 10);
        f = std::max(f, 1);
        if (f != root_view_->inq_first_frame()) {
            root_view_->set_first_frame(f);
            moved = true;
        }
    }
    if (scroll_sideways_ && (p.x < w.min_x() || p.x > w.max_x())) {
        // The y part is 0, so this call cannot change the first frame a second time.
        const Vector2 d = adjust_scroll_delta(Vector2(p.x < w.min_x() ? p.x - w.min_x() : p.x - w.max_x(), 0.0));
        if (d.x != 0.0) {
            set_origin(inq_origin().x + d.x, inq_origin().y);
            moved = true;
        }
    }
    return moved;
}

// Applies the vertical part itself, by changing the first frame, and returns only a horizontal
// delta for the caller to apply. Calling it merely to test a delta would therefore scroll the
// sheet.
Vector2 XSheetCanvas::adjust_scroll_delta(const Vector2& delta) {
    Vector2 d = delta;
    if (root_view_ == nullptr) return d;
    const int k = static_cast<int>(d.y / root_view_->inq_row_height() + 0.5);
    if (k != 0) {
        // The upper limit first, then 1: a sheet of ten frames or fewer stays at frame 1.
        int f = root_view_->inq_first_frame() - k;
        f = std::min(f, root_view_->inq_frame_count() - 10);
        f = std::max(f, 1);
        if (f != root_view_->inq_first_frame()) root_view_->set_first_frame(f);
    }
    d.y = 0.0;
    const QORRectangle world = inq_world_rect();
    const QORRectangle& root = root_view_->bounds();
    // A sheet no wider than the canvas has nothing to reveal sideways.
    if (world.width() >= root.width()) {
        d.x = 0.0;
        return d;
    }
    const double moved_left = world.min_x() + d.x, moved_right = world.max_x() + d.x;
    // Stops at the sheet's left edge: with root at 0 and both origin and world left at 30, a delta
    // of -50 would reach -20, so it becomes -30.
    if (root.min_x() > moved_left) d.x = root.min_x() - inq_origin().x;
    else if (root.max_x() < moved_right) d.x = root.max_x() - moved_left - world.width();
    return d;
}
