/*
 * Carries out and undoes edits to a colour column's interpolation space and display type and to a
 * key's colour. Constructing a record makes the edit: the old value is noted first, then set()
 * writes the new one. Views are looked up again on each set(), so the records keep columns and
 * keys, not views.
 */
#include "ColourChanges.h"

#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "GraphicCanvas.h"
#include "KeyCell.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"

namespace {

// Redraws the view, and tells the sheet's column selection so that the
// inspectors show the state an undo or redo brought back.
void show_change(SubColumnView* view) {
    if (view == nullptr) return;
    if (SubColumnSelection* selection = view->inq_column_selection()) selection->changed();
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
}

}  // namespace

// A key without colour data gives the same value the key inspector uses for "no common colour".
QORColour key_colour(const KeyCell& key) {
    auto* data = dynamic_cast<const ColourCellData*>(key.stored_data());
    return data != nullptr ? data->colour() : QORColour(0.0, 0.0, 0.0, 0.0, false);
}

ColourInterpolationChange::ColourInterpolationChange(ColourSubColumn* track, int space)
    : track_(track), new_(space), old_(track->interpolation_space()) {
    set(new_);
}

void ColourInterpolationChange::set(int space) {
    track_->set_interpolation_space(space);
    show_change(SubColumnView::view_of(track_));
}

// The display type lives in the view, so old_ starts as the new type and stays so when there is no
// colour view to ask.
ColourDisplayChange::ColourDisplayChange(ColourSubColumn* track, int type) : track_(track), new_(type), old_(type) {
    if (auto* view = dynamic_cast<ColourSubColumnView*>(SubColumnView::view_of(track_))) old_ = view->display_type();
    set(new_);
}

void ColourDisplayChange::set(int type) {
    auto* view = dynamic_cast<ColourSubColumnView*>(SubColumnView::view_of(track_));
    if (view == nullptr) return;
    view->set_display_type(type);
    // set_display_type() has resized the view, so the layout is requested before the redraw.
    view->request_layout();
    show_change(view);
}

KeyColourChange::KeyColourChange(KeyCell* key, const QORColour& colour)
    : key_(key), new_(colour), old_(key_colour(*key)) {
    set(new_);
}

void KeyColourChange::set(const QORColour& colour) {
    auto* data = dynamic_cast<ColourCellData*>(key_->stored_data());
    if (data == nullptr) return;
    data->set_colour(colour);
    data->changed();
    show_change(SubColumnView::view_of(key_->subcolumn()));
}
