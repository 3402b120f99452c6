/*
 * Shows the handle of a path node's editor on the canvas and turns drags on it into edits. A pick
 * first decides whether the pointer took the pivot or the node, and on_pivot_ carries that choice
 * into the drag. Each drag step then goes through apply() without a commit, and the release goes
 * through it with one. The tool mode chooses between turning and scaling; in other modes on_pivot_
 * chooses between moving the centre and moving the node.
 */
#include "DWPathHandleGlyph.h"

#include "DWPathNodeEditors.h"
#include "DWTransformEditors.h"
#include "GlyphCanvas.h"
#include "GlyphPainter.h"

namespace {
// The pivot's marker: half the side of its cross, in canvas units.
constexpr double kPivotHalf = 5.0;
}  // namespace

DWPathHandleGlyph::DWPathHandleGlyph(DWPathNodeEditor* editor, DWGlyphScene* scene)
    : DWTransformableGlyph(editor != nullptr ? editor->node() : nullptr, scene, false), editor_(editor) {
    set_has_box(true);
    update_bounds();
}

DWPathHandleGlyph::~DWPathHandleGlyph() {
    if (editor_ != nullptr) editor_->forget_glyph(this);
}

bool DWPathHandleGlyph::tool_scalable() { return editor_ != nullptr && editor_->scales(); }
bool DWPathHandleGlyph::tool_rotatable() { return editor_ != nullptr && editor_->turns(); }
Vector2 DWPathHandleGlyph::tool_pivot() { return editor_ != nullptr ? editor_->pivot() : Vector2(0, 0); }

void DWPathHandleGlyph::draw(GlyphPainter* painter) {
    DWTransformableGlyph::draw(painter);
    if (painter == nullptr || editor_ == nullptr || !editor_->turns() || !shows_box() || inq_canvas() == nullptr) return;
    // The pivot as a cross of fixed size on the screen.
    const Vector2 p = project_point(inq_canvas()->inq_matrix(), editor_->pivot());
    painter->set_colour(is_selected() ? selected_colour() : unselected_colour());
    painter->move_to_canvas(Vector2(p.x - kPivotHalf, p.y));
    painter->line_to_canvas(Vector2(p.x + kPivotHalf, p.y));
    painter->stroke_path();
    painter->move_to_canvas(Vector2(p.x, p.y - kPivotHalf));
    painter->line_to_canvas(Vector2(p.x, p.y + kPivotHalf));
    painter->stroke_path();
}

double DWPathHandleGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    // Cleared on every pick, so that an earlier hit on the pivot cannot turn a later node drag
    // into a centre move.
    on_pivot_ = false;
    const double d = DWTransformableGlyph::pick_distance(p, mode, flags);
    // The static_cast in apply() rests on this test: on_pivot_ is set only when the editor is a
    // DWTransformEditor.
    if (d < 0 || editor_ == nullptr || dynamic_cast<DWTransformEditor*>(editor_) == nullptr) return d;
    const double tolerance = inq_canvas() != nullptr ? inq_canvas()->inq_scale() : 26.0;
    // The length stays squared, so the fallback tolerance of 26.0 reaches about 5.1 units from the
    // pivot. A tie with the base distance goes to the pivot.
    const double to_pivot = (p - editor_->pivot()).length_squared();
    if (to_pivot < tolerance && to_pivot <= d) {
        on_pivot_ = true;
        return to_pivot;
    }
    return d;
}

void DWPathHandleGlyph::apply(const Matrix44& drag, bool commit) {
    if (editor_ == nullptr) return;
    // The start is read once per gesture and each drag is applied to it, so the steps do not add
    // up: from x = 10, drags of +3 and then +5 give 13 and then 15, not 18.
    if (!gesture_open_) {
        gesture_open_ = true;
        editor_->begin_gesture();
        start_position_ = editor_->path_position();
        start_pivot_ = editor_->pivot();
    }
    if (tool_mode == kToolRotate) {
        editor_->gesture_turn(tool_angle, commit);
    } else if (tool_mode == kToolScale) {
        // The editor takes one factor for both axes, so the y factor of the tool is not used.
        editor_->gesture_scale(tool_scale.x, commit);
    } else if (on_pivot_) {
        // The centre is written once, as its own step, at the release.
        if (commit) static_cast<DWTransformEditor*>(editor_)->move_center(project_point(drag, start_pivot_));
    } else {
        editor_->move_node(start_position_, project_point(drag, start_position_), commit);
    }
    if (commit) gesture_open_ = false;
}

void DWPathHandleGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (box().is_empty()) return;
    apply(drag, false);
    mark_for_update();
}

void DWPathHandleGlyph::drag_point_hook(const Matrix44& drag) {
    if (box().is_empty()) return;
    apply(drag, true);
    // Cleared only after apply(), which still reads it to place the centre.
    on_pivot_ = false;
    update_bounds();
    changed(0);
}

void DWPathHandleGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (painter == nullptr || !shows_box() || box().is_empty()) return;
    const QORRectangle r = box().rect();
    Vector2 c[4] = {Vector2(r.min_x(), r.min_y()), Vector2(r.max_x(), r.min_y()), Vector2(r.max_x(), r.max_y()),
                    Vector2(r.min_x(), r.max_y())};
    const bool moving = mode != 1 && drag != nullptr && !on_pivot_;
    if (moving)
        for (Vector2& p : c) p = project_point(*drag, p);
    painter->set_colour(moving ? QORColour(0, 0.8, 0.8) : QORColour(0.8, 0.8, 0.8));
    painter->move_to(c[0]);
    for (int i = 1; i < 4; ++i) painter->line_to(c[i]);
    painter->close_path();
    painter->stroke_path();
}

void DWPathHandleGlyph::frames_changed(int first, int last) {
    if (editor_ != nullptr && editor_->active()) return;
    DWTransformableGlyph::frames_changed(first, last);
}

void DWPathHandleGlyph::editor_changed() {
    update_bounds();
    changed(0);
    request_update();
}
