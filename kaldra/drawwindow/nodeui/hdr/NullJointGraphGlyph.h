// The null joint in the scene-graph window: a dot 7 units across instead of
// the node box, whose glyph answers presses and tool tips over the node's
// rectangle, registered under "CNodeNullJoint".
#pragma once
#include "MessageText.h"
#include "NodeGlyphBody.h"
#include "XSNodeGlyph.h"

class NullJointGraphGlyph : public XSNodeGlyph {
public:
    using XSNodeGlyph::XSNodeGlyph;
    // The glyph and look factories of "CNodeNullJoint", once per process.
    static void register_factories();

    // kPressBox inside the node's rectangle, else kPressMissed.
    int mouse_down(const GraphicEvent& e) override;
    // "scenegraph/Joint" inside the node's rectangle, else no text.
    QORMessage tooltip(const GraphicEvent& e) override;
    int cursor_for(const GraphicEvent&) override { return kCursorArrow; }
    bool takes_double_click() override { return false; }
};

class NullJointLook : public NodeGlyphBody {
public:
    static constexpr double kSize = 7.0;
    using NodeGlyphBody::NodeGlyphBody;

    void size_y(bool with_texts) override;
    void layout_x(bool with_texts) override;
    void draw_full(GraphicCanvasPainter& p) override { draw_dot(p); }
    void draw_reduced(GraphicCanvasPainter& p) override { draw_dot(p); }
    void draw_overview(GraphicCanvasPainter& p) override { draw_dot(p); }
    void draw_title(GraphicCanvasPainter&) override {}
    void draw_label(GraphicCanvasPainter&) override {}
    double title_height() const override { return 0.0; }
    double title_width() const override { return 0.0; }
    double label_height() const override { return 0.0; }
    QORString display_title() const override { return QORString(""); }
    int resize_handle_at(const Vector2&) const override { return 0; }

    // A ring in the node's colour round a black disc; the ring alone while
    // drawn as drag feedback or in flat colours.
    void draw_dot(GraphicCanvasPainter& p);
};
