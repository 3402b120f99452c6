// The drawing window's Scale tool (5) and Rotate tool (6): a drag scales or
// turns the selected transformable node glyph (kind 101) about its pivot.
// Each step builds the matrix from the press point, the pointer and the
// pivot, with snapping (off while right Alt is held), shows it as the
// glyph's drag feedback, and the release hands it to the glyph to apply.
#pragma once
#include <memory>

#include "GlyphTool.h"
#include "Matrix.h"
#include "Vector.h"

class DWTransformableGlyph;
class GlyphCanvas;

class DWTransformTool : public GlyphTool {
public:
    enum SubMode { kUniform = 0, kDirectional = 1, kPreserveVolume = 2 };

    DWTransformTool(GlyphToolkit* toolkit, bool rotate);
    ~DWTransformTool() override;

    int inq_tool_id() const override { return rotate_ ? 6 : 5; }
    bool is_snapped() const { return snapped_; }
    // The base's snap tests: the step's own snap, never a glyph's.
    bool snap_to_anchor(Vector2&, const GraphicEvent&) override { return is_snapped(); }
    bool snap_to_graphic(Vector2&, const GraphicEvent&) override { return false; }

    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    void on_activate(ToolController& controller) override;
    void on_deactivate(ToolController& controller) override;
    void on_modifiers_changed(GraphicKeyEvent& e) override;

    // The step's transform into the result matrix (canvas coordinates); false
    // when it is the identity.
    bool scale_matrix(const GraphicEvent& e);
    bool rotate_matrix(const GraphicEvent& e);

    DWTransformableGlyph* target() const { return target_; }
    const Matrix44& result() const { return result_; }
    const Vector2& scale_factors() const { return factors_; }
    double angle() const { return angle_; }
    int sub_mode() const { return sub_mode_; }
    const Vector2& pivot() const { return pivot_; }

private:
    void select_target();
    // One computed step given to the drag copy: the feedback, or at the end the change.
    void step(const GraphicEvent& e, bool last);
    bool snapping_on(const GraphicEvent& e) const;

    bool rotate_;
    std::unique_ptr<GlyphCanvas> drag_copy_;
    DWTransformableGlyph* target_ = nullptr;
    Vector2 factors_{1, 1};
    double angle_ = 0;
    bool first_motion_ = true;
    bool button_down_ = false;
    bool snapped_ = false;
    Vector2 press_;
    Matrix44 result_;
    int sub_mode_ = kUniform;
    Vector2 pivot_;
};
