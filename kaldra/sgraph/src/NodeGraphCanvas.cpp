/*
 * Keeps a scrolling picture of a node graph in step with a view-level glyph that follows the
 * scroll position and window size. The first manager given to set_manager creates that glyph;
 * until then set_level does nothing and the level reads 0. Scrolling, whether asked for directly
 * or worked out by scroll_to_show and scroll_to_fit, goes through set_origin, which moves the
 * glyph's centre along with the window. A new window size passes through resized, which rebuilds
 * the glyph. levels_on_canvas_ records whether the display list or this object must delete the
 * glyph.
 */
#include "NodeGraphCanvas.h"

#include <cmath>

#include "CNode.h"
#include "CNodeGraph.h"
#include "GraphicTool.h"
#include "KaldraColourPrefs.h"
#include "ToolController.h"
#include "NodeGlyph.h"
#include "SceneGraphGlyphManager.h"
#include "ViewLevelGlyph.h"

// The boxes are filled with the family colours and the selected ones with
// the selected-columns colour, read as they are drawn.
class NodeGraphCanvas::ColourRepaint : public ColourPrefsListener {
public:
    explicit ColourRepaint(GraphicCanvas& canvas) : canvas_(canvas) {}
    // The argument is ignored: a change of one colour repaints the whole canvas.
    void colour_changed(int) override { canvas_.damage(); }
    void selected_columns_colour_changed() override { canvas_.damage(); }

private:
    GraphicCanvas& canvas_;
};

NodeGraphCanvas::NodeGraphCanvas() : colour_repaint_(std::make_unique<ColourRepaint>(*this)) {
    set_update_graphics(true);
    set_auto_scroll(true);
    set_full_redraw(true);
}

NodeGraphCanvas::~NodeGraphCanvas() {
    // On the canvas the display list deletes it; off it, it is ours.
    if (levels_ != nullptr && !levels_on_canvas_) delete levels_;
}

// The level glyph keeps the manager it was made with, as a later call replaces manager_ alone.
void NodeGraphCanvas::set_manager(SceneGraphGlyphManager* manager) {
    manager_ = manager;
    if (levels_ == nullptr && manager_ != nullptr) {
        levels_ = new ViewLevelGlyph(manager_);
        set_level(1);
    }
}

int NodeGraphCanvas::inq_view_level(int) const { return levels_ != nullptr ? levels_->level_number() : 0; }

int NodeGraphCanvas::set_level(int n) {
    if (levels_ == nullptr) return 0;
    // The glyph has to be on the canvas while its level is set and rebuilt; level 1 takes it off
    // again below, with ownership coming back here.
    if (!levels_on_canvas_) {
        add_graphic(levels_);
        levels_on_canvas_ = true;
    }
    levels_->set_level(n);
    levels_->rebuild(*this);
    if (levels_->level_number() == 1) {
        detach_graphic(levels_);
        levels_on_canvas_ = false;
    }
    refresh_node_glyphs();
    // This is the level the glyph reports after the change, which callers should use rather than
    // the n they asked for.
    return levels_->level_number();
}

template <class F>
void NodeGraphCanvas::for_each_node_glyph(F f) {
    if (manager_ == nullptr || manager_->graph() == nullptr) return;
    ListWalker w(manager_->graph()->nodes());
    while (w.next() != nullptr) {
        // Nodes hidden in a collapsed group have no glyph and are passed over.
        if (auto* g = static_cast<NodeGlyph*>(static_cast<CNode*>(w.current())->graph_glyph())) f(*g);
    }
}

void NodeGraphCanvas::refresh_node_glyphs() {
    for_each_node_glyph([](NodeGlyph& g) { g.relayout(); });
    damage();
}

void NodeGraphCanvas::clear_channel_marks() {
    for_each_node_glyph([](NodeGlyph& g) { g.clear_channel_marks(); });
}

void NodeGraphCanvas::set_origin(double x, double y) {
    if (levels_ != nullptr) {
        // At level 3 the view stays where it is, so scrolling requests are dropped here.
        if (levels_->level_number() == 3) return;
        // The old origin must be read before the base class stores the new one, or the shift would
        // come out as zero.
        const Vector2 o = inq_origin();
        levels_->shift_centre(x - o.x, y - o.y);
    }
    WindowGraphicCanvas::set_origin(x, y);
}

void NodeGraphCanvas::set_device_rect(const QORRectangle& r) {
    WindowGraphicCanvas::set_device_rect(r);
    resized(r);
}

void NodeGraphCanvas::resized(const QORRectangle& r) {
    if (levels_ != nullptr) {
        if (has_last_rect_ && levels_->level_number() == 1) {
            const Vector2 o = inq_origin();
            // Growth in height is taken off the origin's y in world units: from 400 to 500 at
            // scale 2 the origin goes 50 lower. The first size has no earlier one to compare with
            // and skips this.
            const Vector2 kept(o.x, o.y - (r.height() - last_rect_.height()) / inq_scale());
            levels_->centre_for_origin(*this, kept);
        }
        levels_->rebuild(*this);
    }
    last_rect_ = r;
    has_last_rect_ = true;
}

// Per axis, two shifts are weighed and the shorter one wins: centring the node, or bringing the
// graph's far edge to the view's edge. With a view of 0 to 100 and a node at 130, centring gives
// -80; a graph ending at 140 gives -40, so the view becomes 40 to 140. Were the graph to end at
// 300, the edge shift would be -200 and centring would win. A node already in view gives 0.
void NodeGraphCanvas::scroll_to_show(NodeGlyph& glyph) {
    QORRectangle all = manager_ != nullptr ? manager_->graph_extent().rect() : glyph.bounds();
    all.inflate(glyph.body_extent());
    const Vector2 p = glyph.position();
    const QORRectangle v = inq_world_rect();
    auto shift = [](double centring, double pos, double vmin, double vmax, double amin, double amax) {
        const double edge = pos < vmin ? vmin - amin : pos > vmax ? vmax - amax : 0.0;
        return std::abs(edge) < std::abs(centring) ? edge : centring;
    };
    const double dx = shift(v.centre().x - p.x, p.x, v.min_x(), v.max_x(), all.min_x(), all.max_x());
    const double dy = shift(v.centre().y - p.y, p.y, v.min_y(), v.max_y(), all.min_y(), all.max_y());
    const Vector2 o = inq_origin();
    // The shifts are those of the picture, so the origin moves the opposite way.
    set_origin(o.x - dx, o.y - dy);
    damage();
}

// Moves the view by the least amount that brings the area in: for a view of 0 to 100 and an area
// of 90 to 120 it moves by 20. The result compares sizes and does not tell whether the view moved.
bool NodeGraphCanvas::scroll_to_fit(const QORRectangle& area) {
    const QORRectangle v = inq_world_rect();
    // A shift along one axis: none when the area is inside the view or larger than it.
    auto shift = [](double amin, double amax, double vmin, double vmax) {
        if (amax - amin > vmax - vmin) return 0.0;
        return amin < vmin ? amin - vmin : amax > vmax ? amax - vmax : 0.0;
    };
    const double dx = shift(area.min_x(), area.max_x(), v.min_x(), v.max_x());
    const double dy = shift(area.min_y(), area.max_y(), v.min_y(), v.max_y());
    // A shift that is not finite on one axis cancels the move on both, which keeps such values out
    // of the origin.
    if (std::isfinite(dx) && std::isfinite(dy) && (dx != 0.0 || dy != 0.0)) {
        const Vector2 o = inq_origin();
        set_origin(o.x + dx, o.y + dy);
        damage();
    }
    return area.width() <= v.width() && area.height() <= v.height();
}

void NodeGraphCanvas::draw_graphics(const QORRectangle& r) {
    GraphicTool* tool = GraphicTool::of(inq_event_handler());
    for (DisplayGraphic* g = inq_display_list().first(); g != nullptr; g = g->next()) {
        // Such a graphic gets both passes in a row, before the next one in the list, and is not
        // tested against the area here.
        if (g->draws_in_passes()) {
            g->draw_pass(r, tool, true);
            g->draw_pass(r, tool, false);
            continue;
        }
        // The extent holds the box, so a box that meets the area settles it.
        auto* node = dynamic_cast<NodeGlyph*>(g);
        if ((node != nullptr && node->bounds().overlaps(r)) || g->inq_bounds_rect().overlaps(r)) g->draw(r);
    }
}
