// The handle glyphs of the one-parameter transform nodes: a drag on the box of
// a translation, scale or rotation node becomes a new value of its parameter,
// handed to the node's editor (not owned). Drags are given as a matrix in the
// glyph's coordinates, whose origin is the node's pivot.
#pragma once
#include "DWTransformableGlyph.h"

class DWAxisTranslateEditor;
class DWRotateEditor;
class DWScaleEditor;

class DWAxisTranslateGlyph : public DWNodeGlyph {
public:
    DWAxisTranslateGlyph(DWAxisTranslateEditor* editor, DWGlyphScene* scene, CNode* node);
    void compute_bounds() override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_point_hook(const Matrix44& drag) override;
    void frames_changed(int first, int last) override;
    const Vector2& origin() const { return origin_; }

private:
    // The drag with the translation across the editor's axis removed.
    Matrix44 constrained(const Matrix44& drag) const;

    DWAxisTranslateEditor* editor_;
    Vector2 origin_;
    Vector2 moved_;
};

class DWScaleGlyph : public DWTransformableGlyph {
public:
    DWScaleGlyph(DWScaleEditor* editor, DWGlyphScene* scene, CNode* node);
    void compute_bounds() override;
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_point_hook(const Matrix44& drag) override;
    void frames_changed(int first, int last) override;
    bool tool_scalable() override { return true; }
    bool tool_directional() override;
    const Vector2& start_scale() const { return start_scale_; }
    const Vector2& new_scale() const { return new_scale_; }

private:
    void compute_scale(const Matrix44& drag);

    DWScaleEditor* editor_;
    Vector2 start_scale_;
    Vector2 new_scale_;
    Vector2 grab_;
};

class DWRotateGlyph : public DWTransformableGlyph {
public:
    DWRotateGlyph(DWRotateEditor* editor, DWGlyphScene* scene, CNode* node);
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_point_hook(const Matrix44& drag) override;
    void frames_changed(int first, int last) override;
    bool tool_rotatable() override { return true; }
    double start_angle() const { return start_angle_; }
    double new_angle() const { return new_angle_; }

private:
    void compute_angle(const Matrix44& drag);

    DWRotateEditor* editor_;
    Vector2 grab_;
    // The direction of the grab as last worked out, and the grab it is of:
    // every step of a drag turns from the same grab.
    Vector2 angle_grab_;
    double grab_angle_ = 0;
    bool grab_angle_known_ = false;
    double start_angle_ = 0;
    double new_angle_ = 0;
};
