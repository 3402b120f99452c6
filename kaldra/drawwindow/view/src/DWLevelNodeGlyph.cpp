/*
 * Draws and picks the box of a single node, taken from the node's own canvas bounds.
 * compute_bounds caches the hidden state, the matrix and the local bounds at the current frame,
 * then derives the box from them. A frame change simply reruns the bounds update.
 */
#include "DWLevelNodeGlyph.h"

#include "CNode.h"
#include "DWGlyphColours.h"
#include "DWGlyphScene.h"
#include "DWNode.h"

DWLevelNodeGlyph::DWLevelNodeGlyph(CNode* node, DWGlyphScene* scene, bool watch) : DWGlyph(node, scene, watch) {
    set_has_box(true);
}

bool DWLevelNodeGlyph::node_hidden() const { return node() == nullptr || node()->disabled() || node()->view_disabled(); }

void DWLevelNodeGlyph::draw(GlyphPainter* painter) {
    note_canvas();
    if (node_hidden() || !shows_box()) return;
    draw_box(painter, box(), is_selected() ? selected_colour() : unselected_colour());
}

void DWLevelNodeGlyph::compute_bounds() {
    if (scene_destroying()) return;
    hidden_ = node_hidden();
    if (hidden_) {
        set_bounds(BoundRect());
    } else {
        const int frame = inq_frame();
        auto* n = dynamic_cast<DWNode*>(node());
        node_matrix_ = n != nullptr ? n->transform_at(frame) : Matrix44();
        set_bounds(n != nullptr ? n->canvas_bounds(frame) : BoundRect());
    }
    compute_box();
}

double DWLevelNodeGlyph::pick_distance(const Vector2& local_point, int mode, int flags) {
    if (mode != 0 && mode != kSourceFilter) return -1.0;
    // Relies on the state cached by the last compute_bounds, whereas draw asks the node afresh.
    if (hidden_) return -1.0;
    return DWGlyph::pick_distance(local_point, mode, flags);
}

void DWLevelNodeGlyph::compute_box() {
    const BoundRect b = inq_bounds();
    // The bounds are in the node's own space and the box is where the matrix carries them. An
    // empty rectangle skips the transform and so stays empty.
    box_ = b.is_empty() ? b : BoundRect(transform_rect(node_matrix_, b.rect()));
}

const BoundRect& DWLevelNodeGlyph::box() { return box_; }

BoundRect DWLevelNodeGlyph::inner_box() { return inq_bounds(); }

QORColour DWLevelNodeGlyph::selected_colour() { return DWGlyphColours::instance().level_selected(); }
QORColour DWLevelNodeGlyph::unselected_colour() { return DWGlyphColours::instance().level_unselected(); }

void DWLevelNodeGlyph::set_frame(int) { update_bounds(); }
