// The drawing-window glyph of a ripple node: a ring about the centre whose
// radius shows the intensity, handles that set the spacing and angle, and
// lines along the wave directions. A drag of a part previews the new ripple
// and hands the result to the editor when it ends.
#pragma once
#include "DWTransformableGlyph.h"
#include "Vector.h"

class CNodeRipple;
class RippleEditor;

class RippleGlyph : public DWTransformableGlyph {
public:
    // active_handle: 0 to 4 a handle (0 also the body), then these.
    static constexpr int kRing = 5;
    static constexpr int kBase = 6;
    static constexpr int kNone = 7;

    // The geometry of the ripple's parts, in the glyph's coordinates.
    struct Shape {
        Vector2 handles[5];
        Vector2 line_starts[6];
        Vector2 line_ends[6];
        double radius = 1.0;
    };

    RippleGlyph(RippleEditor* editor, DWGlyphScene* scene, CNodeRipple* node, int one_dimensional);
    ~RippleGlyph() override;

    void draw_overlay(GlyphPainter* painter) override;
    void compute_bounds() override;
    // Squared distance in local units; picks a part only once the glyph is selected.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_point_hook(const Matrix44& drag) override;
    void frames_changed(int first, int last) override;
    // A drag of a part leaves the node where it is: its tag stays out of the feedback.
    int tag_in_feedback() override { return 0; }
    bool tool_scalable() override { return true; }
    bool tool_rotatable() override { return true; }
    // The ripple's centre at the frame.
    Vector2 tool_pivot() override;

    // The parts from the node's tracks at the glyph's frame.
    void update_handles();
    // The parts as the drag would leave them (the preview).
    Shape dragged_shape(const Matrix44& drag) const;

    int one_dimensional() const { return one_dimensional_; }
    int handle_count() const { return handle_count_; }
    int line_count() const { return line_count_; }
    const Vector2* handles() const { return shape_.handles; }
    const Vector2* line_starts() const { return shape_.line_starts; }
    const Vector2* line_ends() const { return shape_.line_ends; }
    double radius() const { return shape_.radius; }
    int active_handle() const { return active_handle_; }
    bool no_handle_active() const { return active_handle_ == kNone; }
    const Vector2& pointer() const { return pointer_; }

private:
    // The 2D affine part of a matrix: x' = a x + b y + tx, y' = c x + d y + ty.
    struct Affine {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
        Vector2 apply(const Vector2& p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    };
    static Affine affine_of(const Matrix44& m);
    // The handle's drag as a scale and rotation about the centre (the drag
    // itself for the centre).
    Affine handle_matrix(const Affine& drag, int handle) const;
    double ring_radius_after(const Affine& drag) const;
    void draw_shape(GlyphPainter* painter, const Shape& shape, bool ghost);
    // The ripple parts widen the glyph's bounds by their extent.
    QORRectangle shape_rect(const Shape& shape) const;

    RippleEditor* editor_;
    CNodeRipple* ripple_;
    int one_dimensional_;
    Vector2 pointer_;
    int handle_count_;
    int line_count_;
    Shape shape_;
    int active_handle_ = kNone;
    // The area the last preview covered, to be repainted by the next.
    QORRectangle preview_rect_;
    bool has_preview_ = false;
};
