// The window canvas that shows a tree of glyphs. It owns the tree's root,
// which carries the view and the toolkit stack, and redraws from the tree
// once per window update through the glyph redraw queue: from its cached
// draw list (cursor copies in drawing order) while nothing changed, by a
// walk of the tree otherwise.
#pragma once
#include <memory>
#include <vector>

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphLists.h"
#include "WindowGraphicCanvas.h"

class GlyphPainter;
class QORString;

class GlyphGraphicCanvas : public WindowGraphicCanvas, public GlyphRootWindow {
public:
    GlyphGraphicCanvas();
    // Also leaves the glyph redraw queue.
    ~GlyphGraphicCanvas() override;

    // While printing draws the glyphs at once; otherwise queues a full redraw.
    void draw_rect(const QORRectangle& r) override;
    // The queue's redraw: white fill, every glyph, the highlights of the
    // selected ones, then the current tool's feedback; only when a redraw is
    // pending and the canvas is ready to draw.
    virtual void redraw_glyphs();
    // For an application-wide glyph command handler; none is installed.
    virtual void forward_to_handler(const QORString& text, QORObject* object);
    // As redraw_glyphs, unconditionally, with a black outline of the area in
    // place of the fill and no tool feedback.
    virtual void draw_outline_and_glyphs();
    // The next redraw walks the tree again.
    virtual void invalidate_draw_list();

    GlyphCanvasRoot* inq_root() const { return root_.get(); }
    bool inq_draw_list_valid() const { return draw_list_valid_; }
    // Null until the first redraw.
    const GlyphInstancePtrEDList* inq_draw_list() const { return draw_list_.get(); }
    bool redraw_pending() const { return full_redraw_ || !pending_.is_empty(); }

    // What the root asks of its window.
    void repaint(const QORRectangle& canvas_rect) override;
    QORRectangle inq_visible_rect() override;
    void update_requested() override;
    void glyphs_changed(int code) override;
    void glyphs_moved() override;
    QORWindow* inq_toolkit_window() const override { return inq_window(); }

private:
    void request_redraw();
    void clear_draw_list();
    // A copy of the cursor, kept with the others in blocks, so that a replay
    // reads them from neighbouring memory.
    GlyphCanvas* keep_copy(const GlyphCanvas& cursor);
    // Fill or outline, the glyphs and their highlights, then, when asked,
    // the tool's feedback; shows the area.
    void paint(bool outline, bool tool_feedback);
    void draw_listed(GlyphPainter& painter);
    void print_glyphs();

    std::unique_ptr<GlyphCanvasRoot> root_;
    BoundRect pending_;
    bool full_redraw_ = false;
    bool draw_list_valid_ = false;
    std::unique_ptr<GlyphInstancePtrEDList> draw_list_;
    static constexpr std::size_t kCopiesPerBlock = 256;
    std::vector<std::unique_ptr<GlyphCanvas[]>> copies_;
    std::size_t used_in_last_block_ = kCopiesPerBlock;
};

// Panels' glyph canvas controls make glyph canvases from now on.
void register_glyph_canvas_control();
