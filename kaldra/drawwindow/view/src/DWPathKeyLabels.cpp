/*
 * Writes the frame number of each path key in a small framed box beside its bead. Both draw
 * methods walk the key cells of the move column's path track, look up the bead that belongs to
 * each key, and project its position to canvas units before drawing the label. Keys and beads are
 * looked up again at each draw, so no list has to be kept in step with the column.
 */
#include "DWPathKeyLabels.h"

#include <cstdio>

#include "DWEditorHost.h"
#include "DWPathEditor.h"
#include "GlyphFont.h"
#include "GlyphPainter.h"
#include "KeyCell.h"
#include "MoveColumn.h"
#include "PathKeyCell.h"
#include "PathNumericColumnPolicy.h"
#include "PathSubColumn.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"

GlyphFont* DWPathKeyLabels::font() {
    static GlyphWindowFont* shared = new GlyphWindowFont(0, 12);  // kept for the program's life
    return shared;
}

// Any missing link on the way to the track gives null, which the draw loops take as a track
// without keys.
KeyCell* DWPathKeyLabels::first_key() const {
    MoveColumn* move = path_editor_ != nullptr ? path_editor_->move_column() : nullptr;
    SubColumn* track = move != nullptr ? move->path_track() : nullptr;
    return track != nullptr ? track->first_key_cell() : nullptr;
}

// A bead is found by two ids together, the key's bead id and the id of the squidge set. The result
// is null when the key is not a path key or its policy has no id table.
Bead* DWPathKeyLabels::bead_of(KeyCell* key) const {
    auto* pk = dynamic_cast<PathKeyCell*>(key);
    SquidgeSet* set = path_editor_ != nullptr ? path_editor_->squidges() : nullptr;
    PathNumericColumnPolicy* policy = pk != nullptr ? pk->path_policy() : nullptr;
    if (set == nullptr || policy == nullptr || policy->ids() == nullptr) return nullptr;
    return dynamic_cast<Bead*>(policy->ids()->find_bead_knot(pk->bead_id(), set->get_id()));
}

// The key must not be null. With a first frame offset of 2, a key at frame 12 is labelled 10.
int DWPathKeyLabels::shown_frame(const KeyCell* key) const {
    const DWEditorHost* host = path_editor_ != nullptr ? path_editor_->scene() : nullptr;
    return key->frame() - (host != nullptr ? host->first_frame_offset() : 0);
}

void DWPathKeyLabels::draw_label(GlyphPainter* painter, const Vector2& at, int frame, bool dimmed) {
    char text[16];
    // The buffer holds the longest 32-bit value, -2147483648, which takes 11 characters and the
    // closing zero.
    std::snprintf(text, sizeof text, "%d", frame);
    const QORString s(text);
    const Vector2 corner(at.x + kOffset, at.y + kOffset);
    const QORRectangle r(corner, Vector2(corner.x + font()->inq_width(s) + 2 * kMargin,
                                         corner.y + font()->inq_size() + 2 * kMargin));
    painter->set_colour(QORColour(1, 1, 1));
    painter->fill_rect_canvas(r);
    painter->set_colour(dimmed ? QORColour(0.5, 0.5, 0.5) : QORColour(0, 0, 0));
    painter->stroke_rect_canvas(r);
    painter->set_font(font());
    painter->text_centred_canvas(r.centre(), s);
}

void DWPathKeyLabels::draw(GlyphPainter* painter) {
    if (painter == nullptr) return;
    const Matrix44 to_canvas = painter->inq_matrix();
    for (KeyCell* k = first_key(); k != nullptr; k = k->next_key()) {
        Bead* b = bead_of(k);
        auto* s = b != nullptr && b->knot() != nullptr ? dynamic_cast<SetSquidge*>(b->knot()->squidge()) : nullptr;
        if (s == nullptr || !s->get_display_flag()) continue;
        draw_label(painter, project_point(to_canvas, b->position()), shown_frame(k), false);
    }
}

void DWPathKeyLabels::draw_with_drag(GlyphPainter* painter, const Matrix44* drag, bool draw_base) {
    if (painter == nullptr) return;
    const Matrix44 to_canvas = painter->inq_matrix();
    for (KeyCell* k = first_key(); k != nullptr; k = k->next_key()) {
        Bead* b = bead_of(k);
        const Vector2 p = b != nullptr ? b->position() : Vector2(0, 0);
        // The drag acts on the bead's own position, so it is applied before the projection to the
        // canvas. Dragged labels are drawn in grey, labels at rest in black.
        if (draw_base && drag != nullptr)
            draw_label(painter, project_point(to_canvas, project_point(*drag, p)), shown_frame(k), true);
        else
            draw_label(painter, project_point(to_canvas, p), shown_frame(k), false);
    }
}

// The labels stand beside the beads, in canvas units: the curves' box is as near as the bounds come.
void DWPathKeyLabels::compute_bounds() {
    // An empty set gives empty bounds without being asked for a bounding box.
    SquidgeSet* set = path_editor_ != nullptr ? path_editor_->squidges() : nullptr;
    set_bounds(set != nullptr && !set->squidges().is_empty() ? BoundRect(set->bounding_box()) : BoundRect());
}
