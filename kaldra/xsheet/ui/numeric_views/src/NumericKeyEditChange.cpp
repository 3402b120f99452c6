/*
 * Undoable edit of one component of a numeric key, which writes the value, invalidates the track
 * and tells its view.
 */
#include "NumericKeyEditChange.h"

#include "EvaluationLock.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericViews.h"
#include "SubColumn.h"

NumericKeyEditChange::NumericKeyEditChange(NumericKeyCell* key, double old_value, double new_value, int component)
    : Change(false), key_(key), old_value_(old_value), new_value_(new_value), component_(component) {}

void NumericKeyEditChange::set(double v) {
    if (key_ == nullptr) return;
    {
        EvaluationLockHold hold;
        if (auto* data = dynamic_cast<BaseNumericCellData*>(key_->data())) {
            // An index outside the data leaves at once, with neither the track invalidated nor the
            // view told.
            if (component_ < 0 || component_ >= data->count()) return;
            data->set_component(component_, v);
        }
        if (SubColumn* track = key_->subcolumn()) track->invalidate_all();
    }
    // Done after the block above has closed, so the view is told once this function's hold is
    // released.
    if (auto* view = dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(key_->subcolumn())))
        view->value_edited();
}
