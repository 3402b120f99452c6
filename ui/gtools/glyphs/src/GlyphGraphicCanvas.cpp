/*
 * Paints a glyph tree into a window canvas and prints it. Requests to redraw are put in
 * GlyphRedrawQueue, and redraw_glyphs later paints the whole area if a redraw is still pending.
 * Painting goes through draw_listed, which walks the tree once, keeps a copy of each cursor in
 * draw_list_, and replays that list until invalidate_draw_list marks it stale. Printing walks the
 * tree afresh and leaves the list alone. Selected glyphs get their overlays in a second pass, so
 * these lie on top of the glyphs.
 */
#include "GlyphGraphicCanvas.h"

#include "CanvasHostWidget.h"
#include "ControllerTool.h"
#include "GlyphCanvas.h"
#include "GlyphOverlayDrawer.h"
#include "GlyphPainter.h"
#include "GlyphRedrawQueue.h"
#include "GlyphToolkit.h"
#include "GlyphTreeWalker.h"
#include "QORColour.h"
#include "ToolController.h"

GlyphGraphicCanvas::GlyphGraphicCanvas() : root_(std::make_unique<GlyphCanvasRoot>(this)) {
    // In the late list before the first update that could queue this canvas.
    GlyphRedrawQueue::instance();
}

GlyphGraphicCanvas::~GlyphGraphicCanvas() {
    // The root goes while the list and the queue entry can still be used. Leaving the queue comes
    // last, so that a request made during the teardown cannot leave a dead canvas queued.
    root_.reset();
    clear_draw_list();
    GlyphRedrawQueue::instance().remove(this);
}

void GlyphGraphicCanvas::clear_draw_list() {
    if (draw_list_) draw_list_->clear();
    copies_.clear();
    // A full count makes the next keep_copy start a new block, as no block is left to fill.
    used_in_last_block_ = kCopiesPerBlock;
}

// The copies live in fixed blocks owned by copies_. Growing copies_ moves only the block pointers,
// so the addresses handed out stay good until clear_draw_list.
GlyphCanvas* GlyphGraphicCanvas::keep_copy(const GlyphCanvas& cursor) {
    if (used_in_last_block_ == kCopiesPerBlock) {
        copies_.push_back(std::make_unique<GlyphCanvas[]>(kCopiesPerBlock));
        used_in_last_block_ = 0;
    }
    GlyphCanvas* copy = &copies_.back()[used_in_last_block_++];
    copy->copy_from(cursor);
    return copy;
}

void GlyphGraphicCanvas::request_redraw() {
    full_redraw_ = true;
    GlyphRedrawQueue::instance().add(this);
}

void GlyphGraphicCanvas::draw_rect(const QORRectangle&) {
    // A printer has to get its output now; on screen the whole canvas is queued, whatever part was
    // asked for.
    if (is_printing()) print_glyphs();
    else request_redraw();
}

void GlyphGraphicCanvas::redraw_glyphs() {
    // When the canvas is not ready the request is left pending, not dropped.
    if (!redraw_pending() || !is_ready()) return;
    paint(false, true);
}

void GlyphGraphicCanvas::draw_outline_and_glyphs() {
    if (is_ready()) paint(true, false);
}

void GlyphGraphicCanvas::forward_to_handler(const QORString&, QORObject*) {}

// Only lowers the flag: draw_listed may be looping over the list at this moment, and the entries
// have to outlive that loop.
void GlyphGraphicCanvas::invalidate_draw_list() { draw_list_valid_ = false; }

void GlyphGraphicCanvas::draw_listed(GlyphPainter& painter) {
    if (!draw_list_valid_ || !draw_list_) {
        clear_draw_list();
        if (!draw_list_) draw_list_ = std::make_unique<GlyphInstancePtrEDList>();
        if (GlyphToolkit* toolkit = root_->inq_toolkit()) toolkit->inq_glyph_canvas()->mark_selection_stale();
        // Valid from here on: a change while drawing makes it stale again.
        draw_list_valid_ = true;
        // This walk goes on to its end even if a draw marks the list stale; the overlays are then
        // skipped and paint asks for another round.
        for (GlyphTreeWalker walk(root_.get(), GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
            draw_list_->push_back(keep_copy(*walk.current()));
            walk.current()->draw(&painter);
        }
    } else {
        // A change reported while drawing may have deleted listed glyphs.
        for (std::size_t i = 0; draw_list_valid_ && i < draw_list_->size(); ++i) (*draw_list_)[i]->draw(&painter);
    }
    for (std::size_t i = 0; draw_list_valid_ && i < draw_list_->size(); ++i) {
        GlyphCanvas* c = (*draw_list_)[i];
        if (c->is_selected()) c->draw_overlay(&painter);
    }
}

void GlyphGraphicCanvas::paint(bool outline, bool tool_feedback) {
    const QORRectangle area = world_rect_from_device(inq_device_size_rect());
    GlyphPainter painter(this);
    painter.set_area(area);
    set_being_redrawn(true);
    painter.clear_clip();
    if (outline) {
        painter.set_grey(0.0);
        painter.stroke_rect_canvas(area);
    } else {
        painter.set_grey(1.0);
        painter.fill_rect_canvas(area);
    }
    draw_listed(painter);
    ToolController* controller = tool_feedback ? inq_event_handler() : nullptr;
    // Feedback comes only from a tool that is also a GlyphOverlayDrawer; for others the cast gives
    // null.
    auto* drawer = controller ? dynamic_cast<GlyphOverlayDrawer*>(controller->tool()) : nullptr;
    if (drawer && !drawer->suppresses_glyph_overlay()) {
        // The glyph drawn last may have left its own matrix and clip behind, so both are reset for
        // the overlay.
        painter.set_matrix_from(nullptr);
        painter.clear_clip();
        drawer->draw_glyph_overlay(&painter);
    }
    before_show(area);
    show_rect(area);
    set_being_redrawn(false);
    // Cleared before the check below, or the new request would be wiped out along with the old
    // one.
    full_redraw_ = false;
    pending_ = BoundRect();
    // Drawn from a list that went stale on the way: draw again at the next flush.
    if (!draw_list_valid_) request_redraw();
}

void GlyphGraphicCanvas::print_glyphs() {
    const QORRectangle area = inq_world_rect();
    GlyphPainter painter(this);
    painter.set_area(area);
    painter.set_grey(1.0);
    painter.fill_rect_canvas(area);
    for (GlyphTreeWalker walk(root_.get(), GlyphTreeWalker::kAll); walk.has_current(); walk.next())
        walk.current()->draw(&painter);
    for (GlyphTreeWalker walk(root_.get(), GlyphTreeWalker::kAll); walk.has_current(); walk.next())
        if (walk.current()->is_selected()) walk.current()->draw_overlay(&painter);
}

void GlyphGraphicCanvas::repaint(const QORRectangle& canvas_rect) { damage_rect(canvas_rect); }

QORRectangle GlyphGraphicCanvas::inq_visible_rect() { return inq_world_rect(); }

void GlyphGraphicCanvas::update_requested() { request_redraw(); }

void GlyphGraphicCanvas::glyphs_changed(int) { invalidate_draw_list(); }

// The list holds cursors copied before the move, so it cannot be replayed.
void GlyphGraphicCanvas::glyphs_moved() { invalidate_draw_list(); }

void register_glyph_canvas_control() {
    // Each call makes a new canvas on the heap and hands it to the caller.
    glyph_canvas_maker() = []() -> WindowGraphicCanvas* { return new GlyphGraphicCanvas; };
}
