/*
 * Draws the null joint as a small dot and handles the mouse over its node. The two factories,
 * registered under one name, make the glyph, which answers presses and tool tips, and its look,
 * which fixes the size and paints. Hit tests use the node's rectangle and not the round outline of
 * the dot.
 */
#include "NullJointGraphGlyph.h"

#include "CNode.h"
#include "CNodeChannel.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "KaldraColourPrefs.h"
#include "NodeGlyphRegistry.h"
#include "NodeQueries.h"
#include "QORMessage.h"

namespace {

class NullJointGlyphFactory : public NodeGlyphFactory {
public:
    NodeGlyph* make(CNode* node, SceneGraphGlyphManager* manager) override {
        return new NullJointGraphGlyph(node, manager);
    }
};

class NullJointLookFactory : public NodeGlyphBodyFactory {
public:
    NodeGlyphBody* make(NodeGlyph* glyph) override { return new NullJointLook(glyph); }
};

// The rectangle is relative to the glyph, so the glyph's position is taken off the point first.
bool inside_node(const NodeGlyph& glyph, const Vector2& world) {
    return glyph.node()->box_rect().contains(world - glyph.position());
}

}  // namespace

void NullJointGraphGlyph::register_factories() {
    // The static initialiser runs once, and the factories are static too because the registry is
    // given their addresses.
    [[maybe_unused]] static const bool registered = [] {
        static NullJointGlyphFactory glyphs;
        static NullJointLookFactory looks;
        register_node_glyph_factory(QORString("CNodeNullJoint"), &glyphs);
        register_node_body_factory(QORString("CNodeNullJoint"), &looks);
        return true;
    }();
}

int NullJointGraphGlyph::mouse_down(const GraphicEvent& e) { return inside_node(*this, e.position) ? kPressBox : kPressMissed; }

QORMessage NullJointGraphGlyph::tooltip(const GraphicEvent& e) {
    return inside_node(*this, e.position) ? QORMessage("scenegraph/Joint") : QORMessage(nullptr);
}

void NullJointLook::size_y(bool) {
    // Each of the two layout passes sets one extent to kSize and hands the other back as it was.
    set_extents(x_extent(), kSize);
    node()->set_width(kSize);
}

void NullJointLook::layout_x(bool) {
    set_extents(kSize, y_extent());
    CNode& n = *node();
    if (sgraph::visible_input_count(n) > 0) place_channels(*n.inputs(), total_weight(*n.inputs()));
    if (sgraph::visible_output_count(n) > 0) place_channels(*n.outputs(), total_weight(*n.outputs()));
    n.update_height(kSize - 2.0);
}

void NullJointLook::draw_dot(GraphicCanvasPainter& p) {
    // After both layout passes the two extents are 7, so ring and disc share a radius of 3.5.
    const double w = y_extent(), h = x_extent();
    const QORRectangle d = device_rect(QORRectangle(-w / 2, -h / 2, w / 2, h / 2), current_position());
    QORColour colour(1.0, 1.0, 1.0);
    // Flat drawing keeps white; otherwise the selection colour goes before the category colour.
    if (!drawing_flat())
        colour = glyph()->is_selected() ? KaldraColourPrefs::instance().selected_columns_colour() : category_colour(*node());
    const double x = (d.min_x() + d.max_x()) / 2;
    double y = (d.min_y() + d.max_y()) / 2 - 1;
    if (p.is_printing()) y += 1.5;
    p.set_colour(colour);
    p.arc(x, y, w / 2, 0.0, 360.0);
    p.stroke_path();
    if (drawing_highlighted() || drawing_flat()) return;
    p.set_colour(QORColour(0.0, 0.0, 0.0));
    // The disc is painted after the ring and covers the inner part of its stroke.
    p.arc(x, y, h / 2, 0.0, 360.0);
    p.fill_path();
}
