// The editor of a shear-transform node (and the base of the perspective
// node's): makes a new four-corner glyph when asked and keys the position,
// angle, scales and shear the glyph solves; the glyph commits at the drag's end.
// Every value passes through single precision.
#pragma once
#include "DWEditor.h"
#include "Vector.h"

class CNodeShearTransform;
class SubColumn;

class DWShearEditor : public DWNodeEditor {
public:
    DWShearEditor(DWEditorHost* scene, CNodeShearTransform* node);
    bool has_glyph() override { return true; }
    DWGlyph* glyph() override;
    // The filed writes become one undo step, "nodeedit/UndoShear".
    virtual void commit_shear();

    // Writes without looking at the edit bracket.
    void set_value(SubColumn* track, double old_value, double new_value, bool commit);
    void set_position(const Vector2& old_value, const Vector2& new_value, bool commit);
    // Radians in, degrees keyed.
    void set_angle(double old_value, double new_value, bool commit);
    void set_scale_pair(const Vector2& old_value, const Vector2& new_value, bool commit);
    // Slopes in, the shear angle keyed (its sign inverted).
    void set_shear(double old_value, double new_value, bool commit);
    CNodeShearTransform* node() const { return node_; }

private:
    CNodeShearTransform* node_;
};
