#include "DWGlyph.h"

#include "CNode.h"
#include "DWGlyphColours.h"
#include "DWGlyphScene.h"
#include "DWLevelNodeGlyph.h"
#include "DWNodeGlyph.h"
#include "DWNode.h"
#include "GlyphPainter.h"

DWGlyph::DWGlyph(CNode* node, DWGlyphScene* scene) : node_(node), scene_(scene) {}

void DWGlyph::draw(GlyphPainter*) {}

void DWGlyph::compute_bounds() { GlyphGroup::compute_bounds(); }

double DWGlyph::pick_distance(const Vector2& local_point, int, int) {
    if (!shows_box() || (scene_ != nullptr && scene_->faded())) return -1.0;
    const BoundRect b = inner_box();
    return !b.is_empty() && b.contains(local_point) ? 0.0 : -1.0;
}

bool DWGlyph::draw_box(GlyphPainter* painter, const BoundRect& rect, const QORColour& colour) {
    if (painter == nullptr) return false;
    painter->set_colour(colour);
    painter->stroke_rect(rect.is_empty() ? QORRectangle() : rect.rect());
    return true;
}

void DWGlyph::set_frame(int) { update_bounds(); }

bool DWGlyph::shows_box() { return has_box_; }

bool DWGlyph::select(int flags) {
    picked_ = true;
    return GlyphGroup::select(flags);
}

void DWGlyph::reset_pick() {
    picked_ = false;
    GlyphGroup::reset_pick();
}

namespace {
// The node's transform and image bounds at the frame, for nodes drawn in the
// drawing window; the identity and no bounds for the others.
Matrix44 node_transform(CNode* node, int frame) {
    auto* n = dynamic_cast<DWNode*>(node);
    return n != nullptr ? n->transform_at(frame) : Matrix44();
}
}  // namespace

DWNodeGlyph::DWNodeGlyph(CNode* node, DWGlyphScene* scene) : DWGlyph(node, scene) {
    QORLinkedList connections(false);
    if (node != nullptr) node->input_connections(connections);
    set_has_box(connections.count() > 1);
}

void DWNodeGlyph::draw(GlyphPainter* painter) {
    if (!shows_box()) return;
    draw_box(painter, outer_box_, is_selected() ? selected_colour() : unselected_colour());
}

void DWNodeGlyph::compute_bounds() {
    node_matrix_ = node_transform(node(), scene() != nullptr ? scene()->frame() : 1);
    GlyphGroup::compute_bounds();
    compute_box();
}

void DWNodeGlyph::compute_box() {
    // The inputs' glyphs only, mapped as the group maps them: the output
    // glyph also holds the camera frame.
    BoundRect inputs;
    for (Glyph* g : *inq_sub_glyphs())
        if (dynamic_cast<DWGlyph*>(g) != nullptr) inputs.unite(g->inq_bounds());
    inner_box_ = inputs.is_empty() ? inputs : BoundRect(transform_rect(node_matrix_, inputs.rect()));
    outer_box_ = inner_box_.is_empty() ? inner_box_ : BoundRect(transform_rect(node_matrix_, inner_box_.rect()));
}

QORColour DWNodeGlyph::selected_colour() { return DWGlyphColours::instance().node_selected(); }
QORColour DWNodeGlyph::unselected_colour() { return DWGlyphColours::instance().node_unselected(); }

DWLevelNodeGlyph::DWLevelNodeGlyph(CNode* node, DWGlyphScene* scene) : DWGlyph(node, scene) { set_has_box(true); }

bool DWLevelNodeGlyph::node_hidden() const { return node() == nullptr || node()->disabled() || node()->view_disabled(); }

void DWLevelNodeGlyph::draw(GlyphPainter* painter) {
    if (node_hidden() || !shows_box()) return;
    draw_box(painter, box(), is_selected() ? selected_colour() : unselected_colour());
}

void DWLevelNodeGlyph::compute_bounds() {
    if (node_hidden()) {
        set_bounds(BoundRect());
    } else {
        const int frame = scene() != nullptr ? scene()->frame() : 1;
        node_matrix_ = node_transform(node(), frame);
        auto* n = dynamic_cast<DWNode*>(node());
        set_bounds(n != nullptr ? n->canvas_bounds(frame) : BoundRect());
    }
    compute_box();
}

double DWLevelNodeGlyph::pick_distance(const Vector2& local_point, int mode, int flags) {
    if (mode != 0 && mode != kSourceFilter) return -1.0;
    if (node_hidden()) return -1.0;
    return DWGlyph::pick_distance(local_point, mode, flags);
}

BoundRect DWLevelNodeGlyph::box() {
    const BoundRect b = inq_bounds();
    return b.is_empty() ? b : BoundRect(transform_rect(node_matrix_, b.rect()));
}

BoundRect DWLevelNodeGlyph::inner_box() { return inq_bounds(); }

QORColour DWLevelNodeGlyph::selected_colour() { return DWGlyphColours::instance().level_selected(); }
QORColour DWLevelNodeGlyph::unselected_colour() { return DWGlyphColours::instance().level_unselected(); }

void DWLevelNodeGlyph::set_frame(int) { update_bounds(); }
