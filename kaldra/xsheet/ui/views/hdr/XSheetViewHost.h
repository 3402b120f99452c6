// What the exposure-sheet views ask of the window that shows them: its layout
// flag, the scene's sheet-wide settings and the current frame of its window set.
#pragma once
#include "QORString.h"

class CNode;
class CNodeGraph;
class CoverSheet;
class SubColumnView;

class XSheetViewHost {
public:
    virtual ~XSheetViewHost() = default;
    // Set by views that need the root to lay out again; the canvas lays out
    // and clears it on its next update.
    bool layout_pending = false;

    // The scene's cover sheet and graph; null while detached.
    virtual CoverSheet* inq_cover_sheet() const = 0;
    virtual CNodeGraph* inq_graph() const = 0;
    // The scene's path as the scene keeps it; empty for a scene never saved.
    virtual QORString inq_scene_path() const { return QORString(); }
    // The sheet's size or the canvas's size changed.
    virtual void sheet_resized() = 0;
    // The current frame in the trimmed numbering.
    virtual void show_frame_number(int frame) = 0;
    // Makes the frame current in the window set, both follow flags set.
    virtual void make_frame_current(int frame) = 0;
    // The scene becomes the frames long, one undo step; false (after telling
    // the user) when keys start past it.
    virtual bool set_scene_length(int /*frames*/) { return false; }
    // The length change filed as a record of the edit under way, left for
    // the caller to commit; false when refused ("xsheet/CantShorten").
    virtual bool lengthen_in_step(int /*frames*/) { return false; }
    // A selection of the sheet changed: the inspectors show it.
    virtual void selection_changed() {}
    // Mirrors a column's selection on its node in the scene-graph window.
    virtual void select_node(CNode* /*node*/, bool /*selected*/) {}
    // The frame-number view whose selected cells choose the rows the display
    // mode shows; null for none.
    virtual const SubColumnView* row_filter_view() const { return nullptr; }
    // That view's selection changed: the rows shown are worked out again
    // once, on the canvas's next update or the next question about them.
    bool rows_pending = false;
    virtual void refilter_rows() { rows_pending = false; }
    // Whether the display mode shows the frame's row.
    virtual bool shows_row(int /*frame*/) { return true; }
};
