// What the glyphs of a scene-graph canvas ask of the window that shows them:
// its graph and canvas, its view level and display switches, its status line
// and the wire glyphs it keeps. The scene-graph window implements it; this
// base answers for a bare canvas (tests and tools without a window).
#pragma once
#include "QORColour.h"
#include "QORMessage.h"
#include "Rectangle.h"

class CNode;
class CNodeConnection;
class CNodeGraph;
class DisplayGraphic;
class GraphicCanvas;
class SceneGraphColours;

class SceneGraphGlyphManager {
public:
    SceneGraphGlyphManager(CNodeGraph* graph, GraphicCanvas* canvas) : graph_(graph), canvas_(canvas) {}
    SceneGraphGlyphManager(const SceneGraphGlyphManager&) = delete;
    SceneGraphGlyphManager& operator=(const SceneGraphGlyphManager&) = delete;
    virtual ~SceneGraphGlyphManager();

    CNodeGraph* graph() const { return graph_; }
    GraphicCanvas* canvas() const { return canvas_; }
    void set_canvas(GraphicCanvas* canvas) { canvas_ = canvas; }
    void set_shown_graph(CNodeGraph* graph) { graph_ = graph; }

    // 1 full size, 2 reduced, 3 overview.
    virtual int view_level() const;
    virtual bool full_detail() const { return full_detail_; }
    void set_full_detail(bool on) { full_detail_ = on; }
    // Set while a sheet is printed: page borders give crop marks and the
    // caption, or the outline of the visible area.
    bool sheet_label() const { return sheet_label_; }
    bool outline() const { return outline_; }
    void set_sheet_label(bool on) { sheet_label_ = on; }
    void set_outline(bool on) { outline_ = on; }
    virtual bool auto_layout_enabled() const { return false; }
    virtual void auto_layout() {}
    // The graph is read-only: connection cursors give way to the arrow.
    virtual bool graph_locked() const;
    virtual const SceneGraphColours& colours() const;
    // The colour of ordinary wires.
    virtual QORColour wire_colour() const { return QORColour(1.0, 0.0, 0.0); }
    // The number of nodes of the graph with a glyph that a fixed node can fold.
    virtual int count_foldable_sources() const { return 0; }
    // The world bounds of every node glyph on the canvas; empty without any.
    virtual BoundRect graph_extent() const;

    // The wire glyph of a connection: made and put on the canvas, or taken
    // off it and deleted before its connection goes.
    virtual void add_wire_glyph(CNodeConnection* c);
    virtual void remove_wire_glyph(CNodeConnection* c);
    // Lays out again and repaints the glyph of a node (after a rewiring).
    virtual void refresh_node(CNode* node);
    // The graphics that end the window's display list, node glyphs going
    // before them; null appends.
    using Trails = bool (*)(DisplayGraphic* r);
    virtual Trails glyph_order() const { return nullptr; }

    // The status line: a message left for the next status refresh, and what
    // the line shows.
    void set_pending_status(const QORMessage& m) { pending_ = m; }
    const QORMessage& pending_status() const { return pending_; }
    // Shows the pending message once.
    virtual void refresh_status();
    virtual void show_status(const MessageText& text) { status_ = text; }
    const MessageText& status() const { return status_; }
    virtual void update_window() {}

private:
    CNodeGraph* graph_;
    GraphicCanvas* canvas_;
    bool full_detail_ = false;
    bool sheet_label_ = false;
    bool outline_ = false;
    QORMessage pending_{nullptr};
    MessageText status_;
};
