// The glyph of a camera, transform or translate node until its motion path is
// shown on the canvas: the node's box, dragged to move the node, scaled and
// turned by the transform tool; a transform node's pivot is marked and a drag
// that starts on it moves the centre. The editor (not owned) writes the values.
#pragma once
#include "DWTransformableGlyph.h"

class DWPathNodeEditor;

class DWPathHandleGlyph : public DWTransformableGlyph {
public:
    DWPathHandleGlyph(DWPathNodeEditor* editor, DWGlyphScene* scene);
    ~DWPathHandleGlyph() override;

    void draw(GlyphPainter* painter) override;
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    void drag_matrix_hook(const Matrix44& drag) override;
    void feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) override;
    void drag_point_hook(const Matrix44& drag) override;
    void frames_changed(int first, int last) override;
    bool tool_scalable() override;
    bool tool_rotatable() override;
    Vector2 tool_pivot() override;

    // The editor's news: the node changed at the frame; a key link of the path
    // changed; the path is about to change (hide) and has changed (show). No
    // path is drawn yet, so the last three redraw the node's box.
    void editor_changed();
    void path_position_changed() { editor_changed(); }
    void show_path() { editor_changed(); }
    void hide_path() {}
    // The editor is going: the glyph stops asking it.
    void forget_editor() { editor_ = nullptr; }
    bool on_pivot() const { return on_pivot_; }

private:
    // A gesture's value from the drag, live or filed.
    void apply(const Matrix44& drag, bool commit);

    DWPathNodeEditor* editor_;
    bool on_pivot_ = false;
    bool gesture_open_ = false;
    Vector2 start_position_;
    Vector2 start_pivot_;
};
