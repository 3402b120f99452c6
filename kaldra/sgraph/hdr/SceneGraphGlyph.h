// The base of every display graphic of the scene-graph window: the interface
// through which the select tool hands presses, drags, selection, cursors and
// tooltips to nodes, wires and the view outlines, and the per-class kind ids.
#pragma once
#include "DisplayGraphic.h"
#include "QORMessage.h"

class GraphicEvent;
class SceneGraphGlyphManager;
class SceneGraphSelectTool;

// Interaction cursor codes that glyphs answer.
enum SceneGraphCursor : int {
    kCursorEmpty = 0,
    kCursorChannel = 1,
    kCursorWireEnd = 2,
    kCursorRefused = 4,
    kCursorOutline = 5,
    kCursorResize = 6,
    kCursorArrow = 7,
    kCursorNone = 8,
};

class SceneGraphGlyph : public DisplayGraphic {
public:
    explicit SceneGraphGlyph(SceneGraphGlyphManager* manager) : manager_(manager) {}

    void draw_pass(const QORRectangle& r, GraphicTool* tool, bool first) override;
    void draw(const QORRectangle& r) override;
    QORRectangle inq_bounds_rect() const override { return const_cast<SceneGraphGlyph*>(this)->bounds(); }

    virtual void draw_on(GraphicCanvasPainter& painter) = 0;
    virtual int kind_id() const = 0;
    // A positive code when the glyph takes the press.
    virtual int mouse_down(const GraphicEvent&) { return 0; }
    // A glyph that drags alone, without the selection and unsnapped.
    virtual bool is_dragging() const { return false; }
    virtual Vector2 drag_start(const Vector2& p) { return p; }
    virtual void drag(SceneGraphSelectTool&) {}
    virtual BoundRect drop(SceneGraphSelectTool&) { return BoundRect(); }
    // The glyph lies inside the rubber band.
    virtual bool hit(const QORRectangle&) const { return false; }
    bool is_selected() const override = 0;
    virtual void set_selected(bool s) = 0;
    virtual void set_selected_with_upstream(bool) {}
    // A double-click may expand or collapse a group here.
    virtual bool allows_group_operations() const { return false; }
    virtual BoundRect toggle_group() { return BoundRect(); }
    virtual BoundRect toggle_group_nested() { return BoundRect(); }
    virtual BoundRect toggle_selection_with_upstream() { return BoundRect(); }
    virtual int cursor_for(const GraphicEvent& e) = 0;
    virtual QORMessage tooltip(const GraphicEvent&) { return QORMessage(nullptr); }
    virtual void after_move() { moved_ = true; }
    virtual void set_highlight(GraphicCanvasPainter&, bool h) {
        if (moved_) highlighted_ = h;
    }
    virtual bool is_hidden() const { return false; }

    SceneGraphGlyphManager* manager() const { return manager_; }
    bool moved() const { return moved_; }
    bool highlighted() const { return highlighted_; }
    // Set on the glyphs a drag carries, cleared when it ends.
    bool being_dragged() const { return being_dragged_; }
    void set_being_dragged(bool on) { being_dragged_ = on; }

    // A new id from the process-wide counter: 1, 2, 3 … in order of first use.
    static int next_kind_id();

protected:
    void clear_moved() { moved_ = false; }
    void set_highlighted(bool h) { highlighted_ = h; }

private:
    SceneGraphGlyphManager* manager_;
    bool moved_ = false;
    bool highlighted_ = false;
    bool being_dragged_ = false;
};

// The kind id of a glyph class, taken from the counter the first time it is asked.
template <class T>
int scene_graph_kind_id() {
    static const int id = SceneGraphGlyph::next_kind_id();
    return id;
}
