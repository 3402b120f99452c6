// The editors of the one-parameter transform nodes (east-west and north-south
// moves, the four scale nodes, rotation): each makes a new handle glyph when
// asked and keys the value its glyph hands it at the editor's frame.
#pragma once
#include "DWTransformEditors.h"

class CNodeAffineTransform;
class CNodeRotate;
class SubColumn;

class DWAxisTranslateNodeEditor : public DWAxisTranslateEditor {
public:
    DWAxisTranslateNodeEditor(DWEditorHost* scene, CNodeAffineTransform* node, int kind);
    bool has_glyph() override { return true; }
    DWGlyph* glyph() override;
    int kind() const override { return kind_; }
    Vector2 origin() override;
    void apply_move(bool commit, const Vector2& old_origin, const Vector2& new_origin) override;
    CNodeAffineTransform* node() const { return node_; }

private:
    CNodeAffineTransform* node_;
    int kind_;
};

class DWScaleNodeEditor : public DWScaleEditor {
public:
    DWScaleNodeEditor(DWEditorHost* scene, CNodeAffineTransform* node, int kind);
    bool has_glyph() override { return true; }
    DWGlyph* glyph() override;
    int kind() const override { return kind_; }
    Vector2 scale_value() override;
    void apply_scale(bool commit, const Vector2& old_scale, const Vector2& new_scale) override;
    CNodeAffineTransform* node() const { return node_; }

private:
    SubColumn* track(int number) const;

    CNodeAffineTransform* node_;
    int kind_;
};

class DWRotateNodeEditor : public DWRotateEditor {
public:
    DWRotateNodeEditor(DWEditorHost* scene, CNodeRotate* node);
    bool has_glyph() override { return true; }
    DWGlyph* glyph() override;
    double angle() override;
    void set_angle(bool commit, double old_angle, double new_angle) override;
    CNodeRotate* node() const { return node_; }

private:
    CNodeRotate* node_;
};
