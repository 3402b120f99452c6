/*
 * Draws a box around the united boxes of a node's input glyphs, carried through the node's matrix
 * at the current frame. compute_bounds refreshes the matrix first and then calls compute_box,
 * which reads the inputs. If an input is rotated, no single box is kept; the node gathers a list
 * of boxes with their angles, which a node above it merges into its own.
 */
#include "DWNodeGlyph.h"

#include <cmath>

#include "CNode.h"
#include "DWGlyphColours.h"
#include "DWGlyphScene.h"
#include "DWLevelNodeGlyph.h"
#include "DWNode.h"
#include "QORLinkedList.h"

DWNodeGlyph::DWNodeGlyph(CNode* node, DWGlyphScene* scene, bool watch)
    : DWGlyph(node, scene, watch), inputs_(std::make_unique<std::vector<DWGlyph*>>()) {
    if (node != nullptr) {
        QORLinkedList connections(false);
        node->input_connections(connections);
        // Only a node that joins several inputs has a box: two connections give one, a single
        // connection does not.
        set_has_box(node->input_count() > 0 && connections.count() > 1);
    }
    update_bounds();
}

DWNodeGlyph::~DWNodeGlyph() = default;

bool DWNodeGlyph::node_switched_off() const {
    return node() != nullptr && (node()->disabled() || node()->view_disabled());
}

void DWNodeGlyph::add_input(DWGlyph* glyph) {
    if (glyph == nullptr) return;
    add_sub(0, glyph);
    // forget_inputs may have dropped the vector, so it is made again here.
    if (inputs_ == nullptr) inputs_ = std::make_unique<std::vector<DWGlyph*>>();
    inputs_->push_back(glyph);
}

void DWNodeGlyph::forget_inputs() { inputs_.reset(); }

void DWNodeGlyph::draw(GlyphPainter* painter) {
    note_canvas();
    // The outer box is also empty when compute_box has gathered a list of rotated boxes, so no
    // single box is drawn then.
    if (node_switched_off() || !shows_box() || outer_box_.is_empty()) return;
    draw_box(painter, outer_box_, is_selected() ? selected_colour() : unselected_colour());
}

void DWNodeGlyph::draw_overlay(GlyphPainter* painter) {
    if (node_switched_off() || !shows_box() || !has_box() || !is_selected()) return;
    draw_box(painter, outer_box_, DWGlyphColours::instance().node_selected());
}

void DWNodeGlyph::compute_bounds() {
    if (scene_destroying()) return;
    node_matrix_.set_identity();
    auto* n = dynamic_cast<DWNode*>(node());
    // A switched-off node keeps the identity, so its inputs' boxes are carried over unmoved.
    if (n != nullptr && !node_switched_off()) node_matrix_ = n->transform_at(inq_frame());
    matrix_is_identity_ = true;
    for (int r = 0; r < 4 && matrix_is_identity_; ++r)
        for (int c = 0; c < 4; ++c)
            if (node_matrix_.at(r, c) != (r == c ? 1.0 : 0.0)) matrix_is_identity_ = false;
    DWGlyph::compute_bounds();
    compute_box();
}

namespace {
// True for a node glyph whose last compute_box gathered a list. Its outer box is empty then, so
// the node above must take the list instead.
bool holds_input_boxes(DWGlyph* g) {
    if (dynamic_cast<DWLevelNodeGlyph*>(g) != nullptr) return false;
    auto* n = dynamic_cast<DWNodeGlyph*>(g);
    return n != nullptr && n->input_boxes() != nullptr;
}
}  // namespace

void DWNodeGlyph::compute_box() {
    bool rotated = false;
    if (inputs_ != nullptr) {
        for (DWGlyph* g : *inputs_) rotated = rotated || std::fabs(g->box_angle()) > kRotatedAngle || holds_input_boxes(g);
    }
    if (rotated) {
        input_boxes_ = std::make_unique<std::vector<DWInputBox>>();
        for (DWGlyph* g : *inputs_) {
            auto* n = dynamic_cast<DWNodeGlyph*>(g);
            if (n != nullptr && n->input_boxes() != nullptr) {
                // Lists are flattened: an input holding three boxes and one plain input give four
                // entries.
                input_boxes_->insert(input_boxes_->end(), n->input_boxes()->begin(), n->input_boxes()->end());
            } else {
                input_boxes_->push_back(DWInputBox{g->box(), g->box_angle()});
            }
        }
        outer_box_ = inner_box_ = BoundRect();
        return;
    }
    input_boxes_.reset();
    BoundRect u;
    if (inputs_ != nullptr) {
        for (DWGlyph* g : *inputs_) u = u.united(g->box());
    }
    if (u.is_empty()) {
        outer_box_ = inner_box_ = BoundRect();
        return;
    }
    // The inner box is the plain union of the inputs' boxes; the outer box is the same union after
    // this node's matrix.
    inner_box_ = u;
    outer_box_ = BoundRect(transform_rect(node_matrix_, u.rect()));
}

double DWNodeGlyph::pick_distance(const Vector2& p, int mode, int flags) {
    if ((mode != 0 && mode != 105) || !has_box()) return -1.0;
    return DWGlyph::pick_distance(p, mode, flags);
}

QORColour DWNodeGlyph::selected_colour() { return DWGlyphColours::instance().node_selected(); }
QORColour DWNodeGlyph::unselected_colour() { return DWGlyphColours::instance().node_unselected(); }
