// The name tag of a node glyph: a framed label with the node's name hung on a
// point of the glyph's box outline (DWNodeTag), and the label itself drawn in
// canvas units (DWTagLabel). The place along the outline is the node's tag
// position: the integer part picks a side, the fraction the place along it.
#pragma once
#include "Matrix.h"
#include "QORColour.h"
#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class DWGlyph;
class GlyphFont;
class GlyphPainter;

class DWTagLabel {
public:
    // The one label font of every tag (face 0, 10 points).
    static GlyphFont* font();

    double width() const;
    double height() const;
    // The label's rectangle in canvas coordinates, its anchor corner on the anchor.
    QORRectangle rect() const;
    void draw(GlyphPainter* painter);

    // Set by the first drawing: before it the label is nowhere and holds no
    // point. First, as every pick reads it.
    bool placed = false;
    QORString text;
    Vector2 anchor;
    int anchor_corner = 0;
    double margin = 4.0;
    QORColour text_colour{0, 0, 0};
    QORColour frame_colour{0, 0, 0};
    QORColour fill_colour{0, 0, 0};
    QORColour highlight_frame_colour{0.5, 0.5, 0.5};
    bool highlight = false;
};

class DWNodeTag {
public:
    explicit DWNodeTag(DWGlyph* glyph) : glyph_(glyph) {}

    double position() const;
    void set_position(double t);
    QORString node_name() const;
    Vector2 point_at(double t) const;
    Vector2 point() const { return point_at(position()); }
    // The tag position of the outline point nearest to p.
    double nearest_position(const Vector2& p) const;
    // Which corner of the label touches the tag point at t.
    int corner_for(double t) const;
    // Local to canvas coordinates by the matrix of the last placement.
    Vector2 to_canvas(const Vector2& v, bool as_direction) const;
    QORColour fill_colour() const;
    // drag: null for none.
    void draw(GlyphPainter* painter, const Matrix44* drag, double t, const QORColour& box_colour, bool highlight);
    bool contains(const Vector2& local_point) const;
    QORRectangle label_rect() const { return label_.rect(); }
    // The local-to-canvas matrix of the glyph's current placement, kept for
    // to_canvas; called whenever the glyph is reached through a cursor.
    void set_canvas_matrix(const Matrix44& m) { canvas_matrix_ = m; }
    const DWTagLabel& label() const { return label_; }

private:
    DWGlyph* glyph_;
    DWTagLabel label_;
    Matrix44 canvas_matrix_;
};
