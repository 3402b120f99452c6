// The frame-number column in the exposure sheet: a sub-column view that keeps
// one cell view per frame as the sheet grows and shrinks and is never
// collapsed, and its cells, which are neither dragged nor typed into.
#pragma once
#include "BaseCellView.h"
#include "SubColumnView.h"

class FrameNumberSubColumnView : public SubColumnView {
public:
    using SubColumnView::SubColumnView;
    bool can_collapse() const override { return false; }
    // Deletes the views of the frames after the last one.
    void sheet_shortened(int last_frame) override;
    // Views for the cells that have none, then the width the longest number needs.
    void sheet_lengthened() override;
    // The program's frame-number column inspector.
    SubColumnInspector* inq_column_ui() override;
};

class FrameNumberKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
    // A selected number in blue, paler when the window's display mode hides
    // its row (pale grey-red in print or outside a window).
    void draw_selection_background(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    // In the column that filters the window's rows, the rows shown follow.
    void set_selected(bool on) override;
    bool is_pickable() const override { return true; }
    bool is_draggable() const override { return false; }
    bool is_movable() const override { return false; }
    bool drags_keys() const override { return false; }
    bool begins_text_edit() const override { return false; }
    bool edit_on_open(const Vector2&) override { return false; }
    // Face 0 at 8 points, shared by every frame number.
    XSheetTextStyle& label_font() const override;
};
