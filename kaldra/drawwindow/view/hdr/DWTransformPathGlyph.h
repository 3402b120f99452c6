// The glyph of a transform node: the path node glyph with a pivot handle that
// a drag moves as the node's centre, scaled and turned by the transform tool.
#pragma once
#include "DWPathNodeGlyph.h"

class DWTransformEditor;

class DWTransformPathGlyph : public DWPathNodeGlyph {
public:
    static constexpr int kPickCode = 100;

    explicit DWTransformPathGlyph(DWTransformEditor* editor);
    ~DWTransformPathGlyph() override;

    int pick_code() override { return kPickCode; }
    DWPathNodeEditor* editor() override;
    void forget_editor() override { editor_ = nullptr; }
    QORColour selected_colour() override;
    QORColour unselected_colour() override;

    // The pivot, scale and angle are read from the editor first.
    void compute_bounds() override;
    void draw(GlyphPainter* painter) override;
    // The pivot's squared distance when it is no farther than the box, which
    // grabs the centre; the box's distance otherwise.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    void deselect() override;
    // 1 while the centre is grabbed: a press on the pivot keeps the selection.
    int inq_state_flag() override { return centre_grabbed_ ? 1 : 0; }
    int tag_in_feedback() override { return centre_grabbed_ ? 0 : 1; }
    void drag_matrix_hook(const Matrix44& drag) override;
    void drag_point_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    bool tool_scalable() override { return true; }
    bool tool_rotatable() override { return true; }
    Vector2 tool_pivot() override { return pivot_; }

    bool centre_grabbed() const { return centre_grabbed_; }
    const Vector2& pivot() const { return pivot_; }

private:
    DWTransformEditor* editor_;
    Vector2 pivot_;
    bool centre_grabbed_ = false;
    double start_scale_ = 1, new_scale_ = 1;
    double start_angle_ = 0, new_angle_ = 0;
};
