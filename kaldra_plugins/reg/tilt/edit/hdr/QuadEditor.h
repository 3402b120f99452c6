// The drawing window's editor of a perspective node: the reference rectangle
// shown as a quadrilateral whose corners (or edges) are dragged, the node's
// eight parameters solved from the new shape and keyed at the window's frame.
#pragma once
#include "DWEditor.h"
#include "DWEditorHost.h"
#include "DWNodeEditorRegistry.h"
#include "DWShearEditor.h"
#include "QuadSolve.h"

class CNodePerspective;

// On the shear node's editor, whose constructor and commit it shares; it keys
// its own eight parameters and shows no glyph of its own yet.
class PerspectiveEditor : public DWShearEditor {
public:
    PerspectiveEditor(DWEditorHost& host, CNodePerspective& node, const QORRectangle& reference);
    bool has_glyph() override { return false; }

    // The corners and the old values of the next writes, from the node at the frame.
    void update_from_node();
    const Quad& corners() const { return corners_; }
    // Marks one corner, or the two corners of edge i (corners i and i + 1).
    void select_corner(int i);
    void select_edge(int i);

    // The selected corners (every corner when whole) carried by the drag;
    // false when a corner drag would uncross the diagonals.
    bool move_corners(Quad& corners, const Matrix44& drag, bool whole) const;
    // The parameters that show the reference rectangle as the corners, keyed
    // (and filed when record is set); false, and nothing written, when the
    // corners fold the plane.
    bool drag_matrix(const Quad& corners, bool record);

    // One move of a drag: the node follows live, or keeps its last accepted shape.
    bool drag(const Matrix44& drag, bool whole);
    // The end of the drag: the accepted shape is filed and committed as one step.
    bool finish(const Matrix44& drag, bool whole);

    // Angles in radians; nothing when inside an edit already.
    void set_x_angle(double old_value, double new_value, bool record);
    void set_y_angle(double old_value, double new_value, bool record);

    double x_angle() const { return x_angle_; }
    double y_angle() const { return y_angle_; }

private:
    void set_parameter(int number, double old_value, double new_value, bool record);

    CNodePerspective& node_;
    QORRectangle reference_;
    Quad corners_;
    int selected_[4] = {0, 0, 0, 0};
    // The node's values when last updated: the old values of the writes.
    PerspectiveParameters old_;
    double x_angle_ = 0, y_angle_ = 0;
};

// Registers the perspective editor for "CNodePerspective", once per run.
void perspective_register_ui();
