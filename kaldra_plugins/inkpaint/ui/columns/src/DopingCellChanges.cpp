/*
 * Applies and takes back an edit of one key's drawing name or pegging. A change notes the old
 * value when it is built; set writes the value it is given and has the sheet show the column
 * again.
 */
#include "DopingCellChanges.h"

#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "SubColumnView.h"
#include "XSheetCanvas.h"

namespace {

// The sheet's window shows the cell's column again.
void show_column(DopingKeyCell* key) {
    SubColumnView* view = key != nullptr ? SubColumnView::view_of(key->subcolumn()) : nullptr;
    if (view == nullptr) return;
    view->refresh();
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
}

}  // namespace

DrawingNameChange::DrawingNameChange(DopingKeyCell* key, const QORString& name)
    : Change(true), key_(key), new_name_(name) {
    if (DopingCellData* d = key != nullptr ? key->doping_data() : nullptr) old_name_ = d->drawing_name();
}

void DrawingNameChange::set(const QORString& name) {
    DopingCellData* d = key_ != nullptr ? key_->doping_data() : nullptr;
    if (d == nullptr) return;
    d->set_drawing_name(name);
    // Registering comes after the rename, so that the key is registered with the name just set.
    d->register_drawing();
    show_column(key_);
}

PeggingChange::PeggingChange(DopingKeyCell* key, double pegging)
    : Change(true), key_(key), old_(key != nullptr ? key->pegging() : 0.0), new_(pegging) {}

void PeggingChange::set(double pegging) {
    if (key_ == nullptr) return;
    key_->set_pegging(pegging);
    show_column(key_);
}
