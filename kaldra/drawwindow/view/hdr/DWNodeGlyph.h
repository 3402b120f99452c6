// The glyph of a node that has no on-canvas editor and is not a level node: its
// inputs' glyphs nested inside it; it shows a box when the node has more than
// one input connection.
#pragma once
#include "DWGlyph.h"
#include "Matrix.h"

class DWNodeGlyph : public DWGlyph {
public:
    DWNodeGlyph(CNode* node, DWGlyphScene* scene);

    void draw(GlyphPainter* painter) override;
    // The node's transform at the frame is read first.
    void compute_bounds() override;
    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &node_matrix_; }
    void compute_box() override;
    BoundRect box() override { return outer_box_; }
    BoundRect inner_box() override { return inner_box_; }
    QORColour selected_colour() override;
    QORColour unselected_colour() override;

private:
    Matrix44 node_matrix_;
    BoundRect outer_box_;
    BoundRect inner_box_;
};
