// The glyph of a shear-transform node: its image bounds as a quadrilateral
// whose corners (one, an edge's two, or all four) are dragged; the node's
// position, angle, scales and shear are solved from the new corners and
// keyed through the editor (not owned). Kind 101, so the transform tool
// scales and turns the whole quad. The perspective glyph derives from it.
#pragma once
#include <array>

#include "DWTransformableGlyph.h"

class DWShearEditor;
class Matrix33;

class DWShearGlyph : public DWTransformableGlyph {
public:
    using Corners = std::array<Vector2, 4>;

    DWShearGlyph(DWShearEditor* editor, DWGlyphScene* scene, CNode* node);

    void compute_bounds() override;
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    bool select(int flags) override;
    void draw(GlyphPainter* painter) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void drag_point_hook(const Matrix44& drag) override;
    void frames_changed(int first, int last) override;
    bool tool_scalable() override { return true; }
    bool tool_rotatable() override { return true; }
    bool tool_directional() override { return true; }
    Vector2 tool_pivot() override { return centre_of_corners(); }

    Vector2 centre_of_corners() const { return diagonal_intersection(corners_); }
    // The node's values that show the quad (read as the perspective view of a
    // parallelogram), keyed; false, and nothing written, for a degenerate quad.
    virtual bool apply_corners(const Corners& corners, bool commit);
    // The drag applied to the selected corners (all of them with all set); one
    // selected corner carries its opposite the inverse way. False: refused.
    virtual bool move_corners(Corners& corners, const Matrix44& drag, bool all);
    // The lifted corners seen from the viewer (here: depth dropped).
    virtual void project_corners(const std::array<Vector3, 4>& lifted, Corners& out);

    // Where the diagonals 0-2 and 1-3 cross; their midpoint when both are vertical.
    static Vector2 diagonal_intersection(const Corners& corners);
    // The parallelogram's matrix back onto the node's bounds, decomposed and keyed.
    bool write_parallelogram(const Corners& points, bool commit);
    bool decompose_and_write(const Matrix33& m, bool commit);

    const Corners& corners() const { return corners_; }
    const std::array<bool, 4>& corner_selection() const { return selected_; }
    const Vector2& centre() const { return centre_; }
    // The corners of the last drag step and whether that step was refused.
    const Corners& dragged() const { return dragged_; }
    bool refused() const { return refused_; }

protected:
    DWShearEditor* editor() const { return editor_; }

private:
    bool all_moving() const { return tool_mode == kToolScale || tool_mode == kToolRotate; }
    void draw_quad(GlyphPainter* painter, const Corners& c, const QORColour& colour);
    // The node back at its values from before the drag, live.
    void restore();
    // The corners and the old values of the writes, from the node at the frame.
    void read_node();
    // The first step of a drag (or its release without steps) reads the node.
    void begin_drag_step();

    DWShearEditor* editor_;
    Corners corners_{};
    Vector2 pick_point_;
    Vector2 position_;
    double angle_ = 0;
    Vector2 scale_{1, 1};
    double shear_ = 0;
    Vector2 centre_;
    std::array<bool, 4> selected_{false, false, false, false};
    Corners dragged_{};
    bool refused_ = false;
    bool wrote_ = false;
    bool drag_open_ = false;
};
