/*
 * Gives node glyphs their shared behaviour: box and tag drawing, hit testing, selection and
 * dragging. A pick records whether the tag was hit, and select() turns that into a tag drag if its
 * flags allow. Feedback then previews the tag's new place, and apply_transform() either drops the
 * tag or passes the drag to the subclass hook. Bounds updates and change notices are held back
 * while the scene is being built or destroyed.
 */
#include "DWGlyph.h"

#include <cmath>

#include "CNode.h"
#include "DWGlyphColumnWatcher.h"
#include "DWGlyphScene.h"
#include "DWNodeTag.h"
#include "DWView.h"
#include "GlyphCanvas.h"
#include "GlyphPainter.h"
#include "XSNode.h"

DWGlyph::DWGlyph(CNode* node, DWGlyphScene* scene, bool watch)
    : node_(node), scene_(scene), tag_(std::make_unique<DWNodeTag>(this)) {
    auto* xs = dynamic_cast<XSNode*>(node);
    // Watching needs a node that owns a column; for any other node watcher_ stays null.
    if (watch && xs != nullptr && xs->column() != nullptr)
        watcher_ = std::make_unique<DWGlyphColumnWatcher>(xs->column(), this);
}

DWGlyph::~DWGlyph() = default;

int DWGlyph::inq_frame() const { return scene_ != nullptr ? scene_->frame() : 1; }

bool DWGlyph::is_faded() const { return scene_ != nullptr && scene_->faded(); }

namespace {
DWView* view_of(const DWGlyphScene* scene) { return scene != nullptr ? scene->view() : nullptr; }

// The box is axis-aligned: a side counts when the point projects inside it
// (strictly), and the distance to it runs across the side.
double box_distance(const BoundRect& b, const Vector2& p) {
    // The huge value means out of reach. Distances are squared: for a box from (0, 0) to (10, 4),
    // the point (12, 2) gives 4, while (12, 5) faces no side and gives 1e100.
    if (b.is_empty()) return 1e100;
    const QORRectangle& r = b.rect();
    constexpr double kShortSide = 0.001;
    double best = 1e100;
    // A side shorter than 0.001 is not tested, so a box flattened to a line is picked only along
    // its long sides.
    const bool tall = r.max_y() - r.min_y() >= kShortSide, wide = r.max_x() - r.min_x() >= kShortSide;
    if (tall && p.y > r.min_y() && p.y < r.max_y()) {
        best = std::min((p.x - r.max_x()) * (p.x - r.max_x()), (p.x - r.min_x()) * (p.x - r.min_x()));
    }
    if (wide && p.x > r.min_x() && p.x < r.max_x()) {
        best = std::min(best, std::min((p.y - r.max_y()) * (p.y - r.max_y()), (p.y - r.min_y()) * (p.y - r.min_y())));
    }
    return best;
}
}  // namespace

bool DWGlyph::boxes_shown() const {
    DWView* v = view_of(scene_);
    return v == nullptr || v->show_boxes() != DWView::kNone;
}

void DWGlyph::request_update() {
    if (DWView* v = view_of(scene_)) v->request_update();
}

void DWGlyph::mark_for_update() {
    if (DWView* v = view_of(scene_)) v->request_restart();
}

void DWGlyph::set_editor_shown(GlyphCanvas*, GlyphToolkit* toolkit) {
    if (DWView* v = view_of(scene_)) v->set_editor_shown(toolkit);
}

bool DWGlyph::graph_selected() const { return node_ != nullptr && node_->graph_glyph() != nullptr && node_->is_selected(); }

std::array<Vector2, 4> DWGlyph::box_corners() {
    // An empty box yields four corners at the origin, so callers cannot tell it from a point
    // there.
    const BoundRect b = box_is_outer() ? box() : inner_box();
    if (b.is_empty()) return {Vector2(0, 0), Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)};
    const QORRectangle& r = b.rect();
    return {Vector2(r.max_x(), r.max_y()), Vector2(r.max_x(), r.min_y()), Vector2(r.min_x(), r.min_y()),
            Vector2(r.min_x(), r.max_y())};
}

// The tag works in canvas units, so the current matrix has to be handed over before the tag is
// drawn or hit tested.
void DWGlyph::note_canvas() {
    if (inq_canvas() != nullptr) tag_->set_canvas_matrix(inq_canvas()->inq_matrix());
}

void DWGlyph::draw(GlyphPainter*) {}

void DWGlyph::draw_with_drag(GlyphPainter* painter, const Matrix44* drag, bool draw_base) {
    note_canvas();
    const int mode = draw_base ? 1 : 0;
    // While the tag is dragged the glyph itself stays put: it is drawn normally and the drag
    // feedback hook is skipped.
    if (tag_drag_) {
        draw_tag_feedback(painter, drag, mode);
        draw(painter);
        return;
    }
    DWView* v = view_of(scene_);
    const int tags = v != nullptr ? v->show_tags() : DWView::kAll;
    if (tag_in_feedback() == 1 && (tags == DWView::kAll || tags == DWView::kSelected))
        draw_tag_feedback(painter, drag, mode);
    feedback_hook(painter, drag, mode);
}

void DWGlyph::compute_bounds() {
    GlyphGroup::compute_bounds();
    // The label is kept in canvas units; its last place is brought back into
    // the glyph's coordinates for the damage area.
    if (!tag_->label().placed) return;
    const QORRectangle label = tag_->label_rect();
    Matrix44 back;
    if (inq_canvas() == nullptr) return;
    back = inq_canvas()->inq_matrix();
    // Without an inverse the label cannot be brought back, and the plain group bounds stand.
    if (!back.invert()) return;
    BoundRect b = inq_bounds();
    b.unite_rect(transform_rect(back, label));
    set_bounds(b);
}

bool DWGlyph::scene_quiet() const { return scene_ != nullptr && (scene_->building() || scene_->destroying()); }

bool DWGlyph::scene_destroying() const { return scene_ != nullptr && scene_->destroying(); }

void DWGlyph::update_bounds() {
    if (scene_quiet()) return;
    GlyphGroup::update_bounds();
}

void DWGlyph::changed(int code) {
    if (scene_quiet()) return;
    GlyphGroup::changed(code);
}

void DWGlyph::reset_pick() {
    picked_ = false;
    GlyphGroup::reset_pick();
}

double DWGlyph::pick_distance(const Vector2& p, int, int flags) {
    // A glyph that is faded, or already picked when flags are set, answers -1, meaning no hit;
    // reset_pick() makes a picked one available again.
    if (is_faded() || (picked_ && flags != 0)) return -1.0;
    // Cleared on each pick that gets this far, since select() acts on the latest result.
    tag_hit_ = false;
    // Only a placed label is hit, and only it reads the canvas matrix (every
    // draw notes the matrix again).
    if (tag_->label().placed) {
        note_canvas();
        if (tag_->contains(p)) {
            tag_hit_ = true;
            return 0.0;
        }
    }
    return box_is_outer() ? box_distance(box(), p) : box_distance(inner_box(), p);
}

bool DWGlyph::select(int flags) {
    note_canvas();
    picked_ = true;
    bool result;
    // A tag hit starts a tag drag only with kMoveTagFlag, and then the group's own selection is
    // not called.
    if (tag_hit_ && (flags & kMoveTagFlag) != 0) {
        tag_drag_ = true;
        result = true;
    } else {
        result = GlyphGroup::select(flags);
    }
    if (result) {
        if (DWView* v = view_of(scene_)) {
            v->set_selected_path(inq_canvas());
            // A selection made while the view is mirroring is not mirrored again, which keeps the
            // two sides from answering each other.
            if (!v->mirroring()) v->mirror_select(node_);
        }
    }
    return result;
}

void DWGlyph::deselect() {
    GlyphGroup::deselect();
    if (DWView* v = view_of(scene_)) {
        v->set_selected_path(nullptr);
        if (!v->mirroring()) v->mirror_deselect(node_);
    }
}

void DWGlyph::apply_transform(const Matrix44& drag) {
    if (tag_drag_) {
        // Dropping also ends the tag drag, so the next transform goes to the hook.
        drop_tag(&drag);
    } else {
        drag_point_hook(drag);
    }
}

void DWGlyph::drag_transform(Matrix44 drag) {
    if (!tag_drag_) drag_matrix_hook(drag);
}

// Returns true if the tag was drawn or the node is selected in the graph; a null painter or an
// empty box gives false.
bool DWGlyph::draw_box(GlyphPainter* painter, const BoundRect& rect, const QORColour& colour) {
    if (painter == nullptr || rect.is_empty()) return false;
    note_canvas();
    const QORColour c = scene_ != nullptr ? scene_->fade(colour) : colour;
    const QORRectangle& r = rect.rect();
    painter->set_colour(c);
    painter->move_to(Vector2(r.min_x(), r.min_y()));
    painter->line_to(Vector2(r.max_x(), r.min_y()));
    painter->line_to(Vector2(r.max_x(), r.max_y()));
    painter->line_to(Vector2(r.min_x(), r.max_y()));
    painter->close_path();
    painter->stroke_path();
    const bool graph = graph_selected();
    DWView* v = view_of(scene_);
    const int tags = v != nullptr ? v->show_tags() : DWView::kAll;
    if (tags == DWView::kNone || (tags == DWView::kSelected && !graph)) return graph;
    tag_->draw(painter, nullptr, tag_->position(), c, tag_drag_);
    return true;
}

void DWGlyph::draw_tag_feedback(GlyphPainter* painter, const Matrix44* drag, int mode) {
    const QORColour black(0, 0, 0);
    if (drag != nullptr && tag_drag_) {
        // Moves the tag's point by the drag and snaps to the nearest allowed position. drop_tag()
        // computes the same, so the tag lands where the feedback showed it.
        const double t = tag_->nearest_position(project_point(*drag, tag_->point()));
        tag_->draw(painter, nullptr, t, black, mode == 1);
    } else {
        tag_->draw(painter, drag, tag_->position(), black, mode == 1);
    }
}

void DWGlyph::drop_tag(const Matrix44* drag) {
    tag_drag_ = false;
    if (drag != nullptr) tag_->set_position(tag_->nearest_position(project_point(*drag, tag_->point())));
}

void DWGlyph::frames_changed(int first, int last) {
    const int f = inq_frame();
    // Both ends count, so a change to frame 5 alone, given as 5 to 5, still updates a glyph shown
    // at frame 5.
    if (first <= f && f <= last) {
        request_update();
        changed(0);
    }
}

// The frame number itself is not used; the bounds are simply worked out afresh.
void DWGlyph::set_frame(int) { update_bounds(); }

bool DWGlyph::shows_box() {
    DWView* v = view_of(scene_);
    if (!has_box_ || (v != nullptr && v->show_boxes() == DWView::kNone)) return false;
    if (v != nullptr && v->show_boxes() == DWView::kSelected && !graph_selected()) return false;
    if (!is_faded()) return true;
    // A faded glyph keeps its box only if the view has its node tagged.
    return v != nullptr && node_ != nullptr && v->is_tagged(node_->serial());
}
