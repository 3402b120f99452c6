// The drawing-window glyph of a level (source) node: its box is the node's image
// bounds at the scene's frame under the node's transform; it can be picked only
// without a kind filter or with the source-node filter (103).
#pragma once
#include "DWGlyph.h"
#include "Matrix.h"

class DWLevelNodeGlyph : public DWGlyph {
public:
    static constexpr int kSourceFilter = 103;

    DWLevelNodeGlyph(CNode* node, DWGlyphScene* scene, bool watch = false);

    void draw(GlyphPainter* painter) override;
    // Empty while the node is disabled (or its second state flag is set);
    // otherwise the node's bounds at the frame, its transform kept.
    void compute_bounds() override;
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &node_matrix_; }
    // The box under the node's matrix, kept for picking and drawing.
    void compute_box() override;
    const BoundRect& box() override;
    BoundRect inner_box() override;
    QORColour selected_colour() override;
    QORColour unselected_colour() override;
    void set_frame(int frame) override;

    // Disabled, or the node's second state flag set.
    bool node_hidden() const;

private:
    // node_hidden as of the last bounds update, for picking without reading
    // the node; beside the box, which a pick reads next.
    bool hidden_ = false;
    BoundRect box_;
    Matrix44 node_matrix_;
};
