// The event controller of a window that shows a glyph tree: it works on the
// tree's canvas root (its host) through a cursor on the root's content group,
// makes the standard glyph tools by id, runs the view and clipboard commands,
// nudges the selection by key, and lives on the host's toolkit stack.
// Derived toolkits handle their own tool and action ids first.
#pragma once
#include <memory>

#include "GlyphClipboardSite.h"
#include "GlyphLists.h"
#include "WindowController.h"

class GlyphCanvas;
class GlyphCanvasRoot;
class GlyphTool;
class QORMessage;
class QORRectangle;
class QORWindow;

class GlyphToolkit : public WindowController, public GlyphClipboardSite {
public:
    enum Tool {
        kSelectionTool = 2, kScaleTool = 5, kRotateTool = 6, kZoomTool = 10, kRubberBandTool = 11,
        kMirrorTool = 76, kPanTool = 123
    };
    enum Action {
        kResetView = 12, kPreviousView = 13, kCut = 14, kCopy = 15, kPaste = 16, kZoomOut = 17, kDelete = 42,
        kZoomToSelection = 124
    };
    static constexpr double kMaxZoom = 100.0, kMinZoom = 0.01;

    // The cursor stands on the host's content group with the host's camera.
    explicit GlyphToolkit(GlyphCanvasRoot* host);
    // The cursor is a copy of the given one.
    GlyphToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor);
    ~GlyphToolkit() override;

    // The window that shows status messages; hands its toolbar to the toolbar
    // hook, which derived toolkits fill.
    virtual void attach_window(QORWindow* window);
    // The selection tool.
    virtual void select_default_tool();
    // Told before the host pops this toolkit off its stack.
    virtual void leaving() {}
    // Null for an id it does not know.
    virtual GlyphTool* make_tool(int id);
    ControllerTool* create_tool(int id) override;
    // False for an id it does not know.
    virtual bool do_glyph_action(int id);
    void do_action(int id) override { do_glyph_action(id); }
    // Arrow and digit keys nudge the selection, Delete and Backspace delete it.
    virtual bool handle_key(GraphicKeyEvent& e);
    bool key_down_hook(GraphicKeyEvent& e) override { return handle_key(e); }

    GlyphCanvasRoot* inq_host() override { return host_; }
    // Brought up to date with the path's transforms first.
    GlyphCanvas* inq_glyph_canvas() override;
    GlyphToolkit* inq_toolkit() override { return this; }
    // The selected occurrences below the cursor, listed afresh.
    GlyphInstancePtrEDList* inq_selection();
    void* inq_clipboard_owner() override { return window(); }

    // In the toolkit's window, else the application's active toolkit window;
    // null clears the status bar.
    void status_message(const char* key);
    void status_text(const QORMessage& message);

    bool can_push_glyph_toolkit();
    void push_glyph_toolkit(bool show_toolbar);
    bool can_pop_toolkit() const;
    void pop_toolkit(bool show_toolbar);
    void pop_all_toolkits(bool show_toolbar);

    // The dimmed-image switch: a window may draw its images at half alpha
    // under the glyphs while it is set.
    bool dimmed() const { return dimmed_; }
    void set_dimmed(bool on) { dimmed_ = on; }

    // Moves every selected glyph by (dx, dy) canvas units.
    void nudge_selection(double dx, double dy);
    // Zooms to a rectangle in content coordinates (twice the zoom for one
    // under 20 units across); false at the zoom limit.
    static bool zoom_in_to_rect(GlyphCanvasRoot* host, const QORRectangle& rect);

private:
    void zoom_out();
    bool zoom_to_selection();

    GlyphCanvasRoot* host_;
    std::unique_ptr<GlyphCanvas> cursor_;
    bool reserved_ = false;
    bool dimmed_ = false;
};
