/*
 * Records a change of a sheet's frame count together with the cover sheet's two trims, keeping the
 * old and new value of each. The setter puts one such set of values in place, brings the view up
 * to date around the change, and then tells the window.
 */
#include "SceneLengthUndo.h"

#include "CoverSheet.h"
#include "XSheet.h"
#include "XSheetView.h"
#include "XSheetWindow.h"

// With no trims given, the current ones serve as the new ones, so the record changes only the
// length.
SceneLengthUndo::SceneLengthUndo(XSheet* sheet, CoverSheet* trims, int new_length)
    : SceneLengthUndo(sheet, trims, new_length, trims != nullptr ? trims->trim_start() : 0,
                      trims != nullptr ? trims->trim_end() : 0) {}

SceneLengthUndo::SceneLengthUndo(XSheet* sheet, CoverSheet* trims, int new_length, int new_start, int new_end)
    : Change(true), sheet_(sheet), trims_(trims), old_length_(sheet != nullptr ? sheet->frame_count() : 100),
      new_length_(new_length), old_start_(trims != nullptr ? trims->trim_start() : 0), new_start_(new_start),
      old_end_(trims != nullptr ? trims->trim_end() : 0), new_end_(new_end) {}

void SceneLengthUndo::set_length_and_trims(XSheet* sheet, CoverSheet* trims, int length, int start, int end) {
    if (sheet == nullptr) return;
    auto* view = dynamic_cast<XSheetView*>(SubColumnView::view_of(sheet));
    // The view hears of the new length while the sheet still has the old count.
    if (view != nullptr) view->sheet_shortened(length);
    sheet->adopt_frame_count(length);
    if (view != nullptr) view->sheet_lengthened();
    if (trims != nullptr) {
        trims->set_trim_start(start);
        trims->set_trim_end(end);
    }
    if (view == nullptr) return;
    view->fit_to_canvas();
    view->compute_bounds();
    view->refresh();
    if (auto* window = dynamic_cast<XSheetWindow*>(view->inq_host())) {
        window->sheet_resized();
        window->show_length();
    }
}
