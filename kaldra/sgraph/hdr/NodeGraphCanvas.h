// The canvas of the scene-graph window: a window canvas that keeps panning,
// resizing and the three view levels in step, and lays out and clears the
// node glyphs of the window's graph.
#pragma once
#include <memory>

#include "WindowGraphicCanvas.h"

class NodeGlyph;
class SceneGraphGlyphManager;
class ViewLevelGlyph;

class NodeGraphCanvas : public WindowGraphicCanvas {
public:
    NodeGraphCanvas();
    ~NodeGraphCanvas() override;

    // The window's glyph manager; made with a view-level glyph at level 1.
    void set_manager(SceneGraphGlyphManager* manager);
    SceneGraphGlyphManager* manager() const { return manager_; }
    ViewLevelGlyph* view_level_glyph() const { return levels_; }

    // The level shown (see ViewLevelGlyph::set_level); node glyphs lay out again.
    int set_level(int n);
    int inq_view_level(int) const override;
    // Automatic scrolling while a tool drags near the edge.
    void set_auto_scrolling(bool on) { set_auto_scroll(on); }
    void refresh_node_glyphs();
    void clear_channel_marks();
    // Scrolls by the least amount that shows the glyph's anchor point.
    void scroll_to_show(NodeGlyph& glyph);
    // Scrolls by the least amount that brings the world area into view along
    // each axis where it fits; false when it is larger than the view on one.
    bool scroll_to_fit(const QORRectangle& area);

    // The overview does not pan; at the detailed levels the centre follows.
    void set_origin(double x, double y) override;
    // At full size the top edge of the view stays where it was.
    void resized(const QORRectangle& r) override;
    void set_device_rect(const QORRectangle& r) override;
    // As the base, but a node glyph whose own box meets the area is drawn
    // without working out its damage extent, which walks every wire near it.
    void draw_graphics(const QORRectangle& r) override;

private:
    template <class F>
    void for_each_node_glyph(F f);

    // Repaints the canvas when a colour preference it draws with changes.
    class ColourRepaint;
    std::unique_ptr<ColourRepaint> colour_repaint_;
    SceneGraphGlyphManager* manager_ = nullptr;
    ViewLevelGlyph* levels_ = nullptr;
    bool levels_on_canvas_ = false;
    QORRectangle last_rect_;
    bool has_last_rect_ = false;
};
