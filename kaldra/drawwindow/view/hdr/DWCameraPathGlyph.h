// The glyph of a camera node: the path node glyph drawn on its inner box, with
// the camera's position as a handle; a drag previews the camera frame and
// files the move, size or angle when it ends.
#pragma once
#include "DWPathNodeGlyph.h"

class DWCameraEditor;

class DWCameraPathGlyph : public DWPathNodeGlyph {
public:
    static constexpr int kPickCode = 102;

    explicit DWCameraPathGlyph(DWCameraEditor* editor);
    ~DWCameraPathGlyph() override;

    int pick_code() override { return kPickCode; }
    DWPathNodeEditor* editor() override;
    void forget_editor() override { editor_ = nullptr; }
    QORColour selected_colour() override;
    QORColour unselected_colour() override;

    void draw(GlyphPainter* painter) override;
    // The position's squared distance when it is no farther than the box.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    // Nothing: the camera changes only when the drag ends.
    void drag_matrix_hook(const Matrix44&) override {}
    void drag_point_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    int tag_in_feedback() override { return 0; }
    bool box_is_outer() override { return false; }
    // The node's matrix places the glyph itself.
    bool transform_is_own() override { return true; }
    bool tool_scalable() override { return true; }
    bool tool_rotatable() override { return true; }
    Vector2 tool_pivot() override { return node_position(); }

    bool position_grabbed() const { return position_grabbed_; }

private:
    DWCameraEditor* editor_;
    bool position_grabbed_ = false;
};
