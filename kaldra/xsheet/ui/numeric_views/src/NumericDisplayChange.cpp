/*
 * Undoable change of a numeric track's unit, display code or decimal places, applied through one
 * integer setter.
 */
#include "NumericDisplayChange.h"

#include "EvaluationLock.h"
#include "MeasureUnits.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"

NumericDisplayChange::NumericDisplayChange(NumericSubColumnView* view, Kind kind, int new_value, int old_value)
    : Change(false), track_(view != nullptr ? view->numeric() : nullptr), kind_(kind), new_value_(new_value),
      old_value_(old_value) {}

// The track is kept and its view looked up on each call, so unit and decimals still change when no
// view exists. The display code belongs to the view and is then skipped.
void NumericDisplayChange::set(int v) {
    if (track_ == nullptr) return;
    auto* view = dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(track_));
    switch (kind_) {
        case kUnit: {
            EvaluationLockHold hold;
            track_->set_measure_type(v);
            break;
        }
        case kCode:
            if (view != nullptr) view->set_display_code(v);
            break;
        case kDecimals: {
            EvaluationLockHold hold;
            track_->set_precision(v);
            break;
        }
    }
    if (view == nullptr) return;
    view->value_edited();
    view->request_layout();
}
