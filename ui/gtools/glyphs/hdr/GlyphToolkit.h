// The event controller of a window that shows a glyph tree: it works on the
// tree's canvas root (its host) through a cursor on the root's content group,
// and lives on the host's toolkit stack. Derived toolkits make the tools.
#pragma once
#include <memory>

#include "WindowController.h"

class GlyphCanvas;
class GlyphCanvasRoot;
class QORWindow;

class GlyphToolkit : public WindowController {
public:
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

    GlyphCanvasRoot* inq_host() const { return host_; }
    // Brought up to date with the path's transforms first.
    GlyphCanvas* inq_glyph_canvas();

    static constexpr int kSelectionTool = 2;

private:
    GlyphCanvasRoot* host_;
    std::unique_ptr<GlyphCanvas> cursor_;
    bool reserved_ = false;
};
