/*
 * Makes colour-corrector edits reversible. A record reads the old values in its constructor, so it
 * must be built before the edit reaches the key or track. The key records share one write path: it
 * looks up the key's settings, lets the subclass put its values, then drops the cached neutral
 * answer and tells the data and the views. The mode record works on the track itself and has its
 * column laid out again. Records keep plain pointers, so the key or track must outlive them.
 */
#include "CCorrectorChanges.h"

#include "CCorrectorCellData.h"
#include "CCorrectorSubColumn.h"
#include "CCorrectorViews.h"
#include "ColourGraph.h"
#include "KeyCell.h"
#include "SubColumnView.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"

// The type code is tested before the data is read, and the static cast rests on the descriptor
// matching exactly. Data whose descriptor differs gives null, like a null key.
CCorrectorCellData* ccorrector_data(KeyCell* key) {
    if (key == nullptr || key->type_code() != CCorrectorSubColumn::kTypeCode) return nullptr;
    // The exact class, asked of the descriptor: cheaper than a cast where views ask for every row.
    CellData* data = key->data();
    return data != nullptr && data->class_descriptor() == CCorrectorCellData::descriptor()
               ? static_cast<CCorrectorCellData*>(data)
               : nullptr;
}

namespace {

// The view of the track drawn again, and its column's selection told so that
// the inspectors show what an undo brought back.
void show_change(SubColumn* track) {
    SubColumnView* view = track != nullptr ? SubColumnView::view_of(track) : nullptr;
    if (view == nullptr) return;
    if (SubColumnSelection* selection = view->inq_column_selection()) selection->changed();
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
}

}  // namespace

// The settings are looked up at each write instead of being kept, so the record holds no pointer
// into the key's data. A key without settings is left alone and nobody is told.
void CCorrectorKeyChange::write(bool to_new) {
    CCorrectorCellData* data = ccorrector_data(key_);
    if (data == nullptr) return;
    put(*data, to_new);
    // The neutral answer is dropped after the values are put but before the repaint is asked for,
    // so that the box is not drawn from the old answer.
    forget_ccorrector_neutral(key_);
    data->changed();
    show_change(key_->subcolumn());
}

UndoFactorChange::UndoFactorChange(KeyCell* key, double factor) : CCorrectorKeyChange(key), new_(factor) {
    if (CCorrectorCellData* d = ccorrector_data(key)) old_ = d->factor;
}

void UndoFactorChange::put(CCorrectorCellData& data, bool to_new) { data.factor = to_new ? new_ : old_; }

CCorrectorChoiceChange::CCorrectorChoiceChange(KeyCell* key, Field selector_field, Field contrast_field, int selector,
                                               int contrast)
    : CCorrectorKeyChange(key), selector_field_(selector_field), contrast_field_(contrast_field),
      new_selector_(selector), new_contrast_(contrast) {
    // The comma keeps both reads under the one test. The two field pointers are already set here,
    // since member initialisers run before the body.
    if (CCorrectorCellData* d = ccorrector_data(key)) old_selector_ = d->*selector_field_, old_contrast_ = d->*contrast_field_;
}

void CCorrectorChoiceChange::put(CCorrectorCellData& data, bool to_new) {
    data.*selector_field_ = to_new ? new_selector_ : old_selector_;
    data.*contrast_field_ = to_new ? new_contrast_ : old_contrast_;
}

UndoRGBChange::UndoRGBChange(KeyCell* key, int selector, int contrast)
    : CCorrectorChoiceChange(key, &CCorrectorCellData::rgb_selector, &CCorrectorCellData::rgb_contrast, selector,
                             contrast) {}

UndoHSVChange::UndoHSVChange(KeyCell* key, int selector, int contrast)
    : CCorrectorChoiceChange(key, &CCorrectorCellData::hsv_selector, &CCorrectorCellData::hsv_contrast, selector,
                             contrast) {}

UndoTintChange::UndoTintChange(KeyCell* key, const QORColour& colour, bool preserve_contrast)
    : CCorrectorKeyChange(key), new_colour_(colour), new_preserve_(preserve_contrast) {
    if (CCorrectorCellData* d = ccorrector_data(key)) old_colour_ = d->tint_colour, old_preserve_ = d->preserve_contrast;
}

void UndoTintChange::put(CCorrectorCellData& data, bool to_new) {
    data.set_tint_colour(to_new ? new_colour_ : old_colour_);
    data.preserve_contrast = to_new ? new_preserve_ : old_preserve_;
}

UndoGraphChange::UndoGraphChange(KeyCell* key, double saturation_change,
                                 const std::array<const ColourGraph*, 5>& curves)
    : CCorrectorKeyChange(key), new_saturation_(saturation_change) {
    CCorrectorCellData* d = ccorrector_data(key);
    if (d != nullptr) old_saturation_ = d->saturation_change;
    // The curves are deep copies, so later edits of the caller's curves do not reach the record. A
    // null curve leaves its slot empty, and put then skips that index both ways.
    for (int n = 0; n < 5; ++n) {
        if (curves[n] != nullptr) new_curves_[n] = std::make_unique<ColourGraph>(*curves[n]);
        if (d != nullptr && d->curve(n) != nullptr) old_curves_[n] = std::make_unique<ColourGraph>(*d->curve(n));
    }
}

// Defined here because the header only forward-declares ColourGraph, and deleting the curves needs
// the full type.
UndoGraphChange::~UndoGraphChange() = default;

void UndoGraphChange::put(CCorrectorCellData& data, bool to_new) {
    data.saturation_change = to_new ? new_saturation_ : old_saturation_;
    // A curve is written only when the record holds it both ways.
    for (int n = 0; n < 5; ++n)
        if (old_curves_[n] != nullptr && new_curves_[n] != nullptr)
            data.set_curve(n, to_new ? *new_curves_[n] : *old_curves_[n]);
}

// The track is read at once and must not be null. Without a name of its own, old_name_ stays
// default-constructed and revert hands that to set_name.
UndoModeChange::UndoModeChange(CCorrectorSubColumn* track, int mode, const QORString& name)
    : track_(track), old_mode_(track->mode()), new_mode_(mode), new_name_(name) {
    if (const QORString* own = track->name()) old_name_ = *own;
}

void UndoModeChange::write(int mode, const QORString& name) {
    track_->set_mode(mode);
    track_->set_name(name);
    if (SubColumnView* view = SubColumnView::view_of(track_)) {
        // The layout is asked of the parent view when there is one, else of the track's own view.
        SubColumnView* column = view->inq_parent() != nullptr ? view->inq_parent() : view;
        column->request_layout();
    }
    track_->invalidate_all();
    track_->refresh();
    show_change(track_);
}
