/*
 * Displays a path node as a box and, when the node uses a path, shows the path's curves and key
 * labels with it. The curves and labels hang under an inverter glyph, which is brought up to date
 * whenever the bounds are computed. The editor reports changes through update(), show_path(),
 * hide_path() and path_position_changed(), and drags go back to it through move_node(). While the
 * path is shown, dragging the box does nothing here, and the curves are edited with a separate
 * toolkit. Subclasses call build() when constructed and take_down() when destroyed.
 */
#include "DWPathNodeGlyph.h"

#include <cmath>

#include "DWGlyphColours.h"
#include "DWGlyphScene.h"
#include "DWInverterGlyph.h"
#include "DWPathCurveGlyph.h"
#include "DWPathKeyLabels.h"
#include "DWPathNodeEditors.h"
#include "DWPathToolkit.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "DWView.h"
#include "GlyphMarker.h"
#include "GlyphPainter.h"
#include "GlyphToolkit.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"

namespace {
constexpr int kHandleMarker = 13;
}  // namespace

DWPathNodeGlyph::DWPathNodeGlyph(DWPathNodeEditor* editor, bool is_camera)
    : DWTransformableGlyph(editor != nullptr ? editor->node() : nullptr,
                           editor != nullptr ? dynamic_cast<DWGlyphScene*>(editor->scene()) : nullptr, false),
      is_camera_(is_camera) {
    set_has_box(true);
}

DWPathNodeGlyph::~DWPathNodeGlyph() = default;

bool DWPathNodeGlyph::uses_path() { return editor() != nullptr && editor()->uses_path(); }
DWPathEditor* DWPathNodeGlyph::path_editor() { return editor() != nullptr ? editor()->path_editor() : nullptr; }
SquidgeSet* DWPathNodeGlyph::path_squidges() { return editor() != nullptr ? editor()->path_squidges() : nullptr; }
Vector2 DWPathNodeGlyph::node_position() { return editor() != nullptr ? editor()->path_position() : Vector2(0, 0); }
bool DWPathNodeGlyph::move_node(const Vector2& from, const Vector2& to, bool commit) {
    return editor() != nullptr && editor()->move_node(from, to, commit);
}
void DWPathNodeGlyph::refresh_editor() {
    if (editor() != nullptr) editor()->refresh();
}

// Cannot be called from the base constructor, because editor() is virtual and the subclass's
// version is not reachable until the base part is complete.
void DWPathNodeGlyph::build() {
    position_ = node_position();
    // The camera's inverter is given no glyph to work from, unlike that of the other nodes.
    inverter_ = std::make_unique<DWInverterGlyph>(is_camera_ ? nullptr : this);
    add_sub(0, inverter_.get());
    if (uses_path()) {
        path_shown_ = true;
        build_path_display();
    }
    update_bounds();
}

// Runs in the subclass destructor, while editor() still answers. The curves and labels go before
// the inverter they hang in.
void DWPathNodeGlyph::take_down() {
    take_path_display_down();
    // Needed as well as the step before, which returns early for a faded glyph. When the toolkit
    // is already gone this does nothing.
    destroy_toolkit();
    inverter_.reset();
    if (editor() != nullptr) editor()->forget_glyph(this);
}

BoundRect DWPathNodeGlyph::own_box() { return is_camera_ ? inner_box() : box(); }

void DWPathNodeGlyph::draw_handle(GlyphPainter* painter, const Vector2& p, const QORColour& colour) {
    if (painter == nullptr) return;
    painter->set_colour(colour);
    if (GlyphMarker* m = glyph_marker_for_type(kHandleMarker)) m->draw(painter, p);
}

void DWPathNodeGlyph::build_path_display() {
    SquidgeSet* set = path_squidges();
    if (is_faded() || inverter_ == nullptr) return;
    if (set != nullptr) {
        // The curves take over the glyph's selection here, since they may have been replaced while
        // it was selected.
        set_curves_selected(is_selected());
        for (QORLinkOb* l = set->squidges().head(); l != nullptr; l = l->next()) {
            auto* s = dynamic_cast<SetSquidge*>(l->object());
            if (s == nullptr) continue;
            // curves_ owns the curve, and the inverter is handed only a plain pointer to it.
            curves_.push_back(std::make_unique<DWPathCurveGlyph>(s));
            inverter_->add_sub(0, curves_.back().get());
            curves_.back()->update_bounds();
        }
    }
    labels_ = std::make_unique<DWPathKeyLabels>(path_editor());
    inverter_->add_sub(0, labels_.get());
    labels_->update_bounds();
}

void DWPathNodeGlyph::take_path_display_down() {
    if (is_faded()) return;
    // The toolkit works on the curves and goes before them. tool_pending_ remembers that it was
    // open, so that show_path() can ask the view for it again.
    if (path_toolkit_ != nullptr) {
        destroy_toolkit();
        tool_pending_ = true;
    }
    curves_.clear();
    labels_.reset();
}

void DWPathNodeGlyph::set_curves_selected(bool on) {
    SquidgeSet* set = path_squidges();
    if (set == nullptr) return;
    for (QORLinkOb* l = set->squidges().head(); l != nullptr; l = l->next()) {
        // The cast is unchecked, so every object in the list has to be a Squidge. Entries that get
        // no curve glyph are marked too.
        auto* s = static_cast<Squidge*>(l->object());
        if (on)
            s->select();
        else
            s->deselect();
    }
}

void DWPathNodeGlyph::update() {
    // The old display goes before show_path() builds a new one; otherwise the curves would be in
    // the list twice.
    if (path_shown_) take_path_display_down();
    path_shown_ = false;
    if (uses_path())
        show_path();
    else
        destroy_toolkit();
    position_ = node_position();
    request_update();
    changed(0);
    if (inverter_ != nullptr) inverter_->changed(0);
}

void DWPathNodeGlyph::path_position_changed() {
    position_ = node_position();
    if (path_shown_ && inverter_ != nullptr) inverter_->changed(0);
    request_update();
    changed(0);
}

void DWPathNodeGlyph::hide_path() {
    // Without this test a second call would take the display down again. An open toolkit stays
    // noted as pending for the next show_path().
    if (!path_shown_) return;
    take_path_display_down();
    path_shown_ = false;
}

void DWPathNodeGlyph::show_path() {
    // A node that has stopped using a path loses its toolkit too, which has no curves left to
    // edit.
    if (!uses_path()) {
        destroy_toolkit();
        path_shown_ = false;
        return;
    }
    path_shown_ = true;
    build_path_display();
    if (tool_pending_) {
        // Cleared before the view is called, so that a show_path() reached from there does not ask
        // for the toolkit a second time.
        tool_pending_ = false;
        if (DWView* v = scene() != nullptr ? scene()->view() : nullptr) v->select_path(false);
    }
}

void DWPathNodeGlyph::draw(GlyphPainter* painter) {
    note_canvas();
    const BoundRect b = own_box();
    if (painter != nullptr && shows_box() && !b.is_empty())
        draw_box(painter, b, is_selected() ? selected_colour() : unselected_colour());
    // A new drawing lets the next drag end count again; see drag_point_hook().
    drag_end_count_ = 0;
}

void DWPathNodeGlyph::draw_overlay(GlyphPainter* painter) {
    const BoundRect b = own_box();
    if (painter != nullptr && shows_box() && is_selected() && !b.is_empty()) draw_box(painter, b, selected_colour());
}

void DWPathNodeGlyph::compute_bounds() {
    if (scene_destroying()) return;
    // Taken as a copy, so that the base class's recomputation cannot change the values to compare
    // with.
    const Matrix44 before = node_matrix();
    position_ = node_position();
    DWTransformableGlyph::compute_bounds();
    // Has to follow the base class's step, so that the inverter works from the new matrix.
    if (inverter_ != nullptr) inverter_->reinvert();
    const Matrix44& after = node_matrix();
    // Goes through the 4 by 4 matrix row by row: i = 6 is row 1, column 2. The first difference is
    // enough, so the watchers are told once at most.
    for (int i = 0; i < 16; ++i)
        if (before.at(i / 4, i % 4) != after.at(i / 4, i % 4)) {
            notify_bounds_watchers();
            break;
        }
}

double DWPathNodeGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    if ((mode != 0 && mode != pick_code()) || !has_box()) return -1.0;
    const double d = DWGlyph::pick_distance(p, mode, flags);
    // Halving makes the node look nearer than it is: a hit at 8 is reported as 4. A miss stays
    // negative and is passed on unchanged.
    return d < 0 ? d : d / 2;
}

bool DWPathNodeGlyph::select(int flags) {
    const bool result = DWTransformableGlyph::select(flags);
    // The curves follow the result of the base class's selection, which need not be true.
    if (uses_path()) set_curves_selected(result);
    return result;
}

void DWPathNodeGlyph::deselect() {
    DWTransformableGlyph::deselect();
    if (uses_path()) set_curves_selected(false);
}

bool DWPathNodeGlyph::has_edit_toolkit() { return !is_faded() && uses_path(); }

GlyphToolkit* DWPathNodeGlyph::make_edit_toolkit(GlyphCanvasRoot* host, GlyphCanvas* cursor) {
    if (is_faded() || !uses_path() || cursor == nullptr || inverter_ == nullptr) return nullptr;
    // An existing toolkit is used again, but the view of the editor is still announced on each
    // call.
    if (path_toolkit_ == nullptr) {
        // The toolkit's cursor reaches into the inverter's content, where the curves hang.
        GlyphCanvas path(*cursor);
        // The steps go from the outside in, first the inverter within this glyph and then the
        // content within the inverter. The caller's cursor stays as it was, since a copy is
        // extended.
        path.push_instance(inverter_->find_instance_in(this));
        path.push_instance(inverter_->content()->find_instance_in(inverter_.get()));
        path_toolkit_ = std::make_unique<DWPathToolkit>(host, path, path_squidges(), editor(),
                                                        scene() != nullptr ? scene()->view() : nullptr);
    }
    set_editor_shown(cursor, path_toolkit_.get());
    return path_toolkit_.get();
}

void DWPathNodeGlyph::destroy_toolkit() {
    if (path_toolkit_ == nullptr) return;
    // The host's stack lets go of it first: popping down to below it.
    if (GlyphCanvasRoot* host = path_toolkit_->inq_host()) {
        auto holds = [&] {
            for (GlyphToolkit* t : host->inq_toolkits().items())
                if (t == path_toolkit_.get()) return true;
            return false;
        };
        // Toolkits opened above this one have to go first: with one nested toolkit on top, two
        // pops are needed. The loop also ends when the host refuses to pop, so it cannot run
        // forever.
        while (holds() && host->pop_toolkit(true)) {
        }
    }
    path_toolkit_.reset();
}

void DWPathNodeGlyph::drag_matrix_hook(const Matrix44& drag) {
    if (is_camera_ || path_shown_ || tool_mode == kToolScale || tool_mode == kToolRotate) return;
    const Vector2 p = project_point(drag, position_);
    // The move is ignored only when both axes stay below the minimum; enough movement along one
    // axis is sufficient.
    if (std::fabs(p.x - position_.x) < kMinimumMove && std::fabs(p.y - position_.y) < kMinimumMove) return;
    // position_ stays at the start during the preview, so that each new drag matrix is applied to
    // the same point.
    move_node(position_, p, false);
    mark_for_update();
}

void DWPathNodeGlyph::drag_point_hook(const Matrix44& drag) {
    if (is_camera_ || path_shown_) return;
    // Only the first drag end after a drawing is committed, so a repeated call does not write the
    // move twice.
    if (drag_end_count_++ != 0) return;
    const Vector2 p = project_point(drag, position_);
    move_node(position_, p, true);
    // Taken over at once, so that a following drag starts from the new place.
    position_ = p;
    request_update();
    changed(0);
}

void DWPathNodeGlyph::feedback_hook(GlyphPainter* painter, const Matrix44* drag, int mode) {
    if (painter == nullptr || !shows_box()) return;
    if (is_camera_) {
        if (!inner_box().is_empty()) draw_box(painter, inner_box(), selected_colour());
        return;
    }
    const BoundRect b = box();
    if (b.is_empty()) return;
    // The box stays where it is, because the drag hooks do not move the node while the path is
    // shown.
    if (path_shown_) {
        draw_box(painter, b, selected_colour());
        return;
    }
    if (mode == 1 || drag == nullptr) {
        draw_box(painter, b, QORColour(0.8, 0.8, 0.8));
        return;
    }
    painter->set_colour(selected_colour());
    if (tool_mode == kToolScale) {
        // Scaling keeps the sides parallel to the axes, so a rectangle is enough. For other tools
        // each corner is projected by itself, which lets the outline tilt with a rotation.
        painter->stroke_rect(transform_rect(*drag, b.rect()));
        return;
    }
    const QORRectangle& r = b.rect();
    const Vector2 c[4] = {Vector2(r.min_x(), r.min_y()), Vector2(r.max_x(), r.min_y()), Vector2(r.max_x(), r.max_y()),
                          Vector2(r.min_x(), r.max_y())};
    painter->move_to(project_point(*drag, c[0]));
    for (int i = 1; i < 4; ++i) painter->line_to(project_point(*drag, c[i]));
    painter->close_path();
    painter->stroke_path();
}

void DWPathNodeGlyph::frames_changed(int first, int last) {
    // Frame changes that arrive during the editor's own edit are ignored.
    if (editor() != nullptr && editor()->active()) return;
    DWTransformableGlyph::frames_changed(first, last);
}

// Translate.

DWTranslatePathGlyph::DWTranslatePathGlyph(DWTranslateEditor* editor) : DWPathNodeGlyph(editor, false), editor_(editor) {
    build();
}

DWTranslatePathGlyph::~DWTranslatePathGlyph() { take_down(); }

DWPathNodeEditor* DWTranslatePathGlyph::editor() { return editor_; }
QORColour DWTranslatePathGlyph::selected_colour() { return DWGlyphColours::instance().path_node_selected(); }
QORColour DWTranslatePathGlyph::unselected_colour() { return DWGlyphColours::instance().path_node_unselected(); }
