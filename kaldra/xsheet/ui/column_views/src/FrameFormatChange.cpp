/*
 * Applies a number format to a frame number track and keeps the old format beside the new one.
 * set() refits the view's width, then tells the selection and the canvas.
 */
#include "FrameFormatChange.h"

#include "FrameNumberSubColumn.h"
#include "GraphicCanvas.h"
#include "SubColumnView.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"

FrameFormatChange::FrameFormatChange(FrameNumberSubColumn* track, int format)
    : track_(track), new_(format), old_(track->number_format()) {
    set(new_);
}

void FrameFormatChange::set(int format) {
    track_->set_number_format(format);
    SubColumnView* view = SubColumnView::view_of(track_);
    // A track without a view has taken the format by now.
    if (view == nullptr) return;
    view->resize(view->inq_needed_width());
    if (SubColumnSelection* selection = view->inq_column_selection()) selection->changed();
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
}
