/*
 * Turns mouse gestures into toolkit edits. A press picks a knot or marker, or adds or removes a
 * marker at once; drags move what was picked, and the release drops it. The tools hold plain
 * pointers to the picked object between press and release and do not own it.
 */
#include "CurveTools.h"

#include "CurveToolkit.h"
#include "GraphicEvent.h"

CurveKnotTool::CurveKnotTool(CurveToolkit* toolkit) : GlyphTool(toolkit), curves_(toolkit) {}

void CurveKnotTool::on_press(GraphicEvent& e) {
    knot_ = curves_->knot_near(e.position, CurveToolkit::kPickDistance);
    moved_ = false;
}

void CurveKnotTool::on_drag(GraphicEvent& e) {
    if (knot_ != nullptr && curves_->move_knot(knot_, e.position)) moved_ = true;
}

void CurveKnotTool::on_release(GraphicEvent& e) {
    if (knot_ == nullptr) return;
    // The release point counts as a last move, in case no drag event reached it.
    if (curves_->move_knot(knot_, e.position)) moved_ = true;
    knot_ = nullptr;
    curves_->finish_edit("");
    moved_ = false;
}

CurveMarkerTool::CurveMarkerTool(CurveToolkit* toolkit, int id) : GlyphTool(toolkit), curves_(toolkit), id_(id) {}

void CurveMarkerTool::on_press(GraphicEvent& e) {
    edited_ = false;
    marker_ = nullptr;
    switch (id_) {
        case CurveToolkit::kAddMarkerTool:
            edited_ = curves_->add_marker(e.position, CurveToolkit::kPickDistance) != nullptr;
            break;
        case CurveToolkit::kRemoveMarkerTool:
            if (Bead* b = curves_->marker_near(e.position, CurveToolkit::kPickDistance)) edited_ = curves_->remove_marker(b);
            break;
        // The move tool alone keeps a marker, so drags do nothing for adding or removing, and no
        // pointer to a deleted marker is held.
        default: marker_ = curves_->marker_near(e.position, CurveToolkit::kPickDistance); break;
    }
}

void CurveMarkerTool::on_drag(GraphicEvent& e) {
    if (marker_ != nullptr && curves_->move_marker(marker_, e.position)) edited_ = true;
}

void CurveMarkerTool::on_release(GraphicEvent& e) {
    on_drag(e);
    marker_ = nullptr;
    curves_->finish_edit("");
    edited_ = false;
}
