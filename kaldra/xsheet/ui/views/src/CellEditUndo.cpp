/*
 * Puts a cell text, a column width or a key's hold length and mode in place and then refreshes the
 * view that shows it. The text and hold records keep an old and a new value, and each set() is
 * handed the one to write. A null target makes set() return without effect.
 */
#include "CellEditUndo.h"

#include "BaseCell.h"
#include "CellData.h"
#include "KeyCell.h"
#include "SubColumn.h"
#include "SubColumnView.h"

CellTextUndo::CellTextUndo(SubColumnView* owner, BaseCell* cell, std::optional<QORString> old_text, QORString new_text)
    : Change(false), owner_(owner), cell_(cell), old_text_(std::move(old_text)), new_text_(std::move(new_text)) {}

void CellTextUndo::set(const std::optional<QORString>& text) {
    if (cell_ == nullptr) return;
    CellData* data = cell_->data();
    if (data == nullptr) return;
    // An absent text is written as an empty label.
    data->set_label(text.value_or(QORString()));
    if (owner_ != nullptr) owner_->refresh();
}

void SubColumnViewWidthUndo::set(double w) {
    if (view_ == nullptr) return;
    view_->resize(w);
    view_->refresh();
}

// New length 0 gives kKeyOwnFrame; another length turns a kKeyOwnFrame key into kKeyHold and
// leaves other modes alone.
HoldLengthUndo::HoldLengthUndo(KeyCell* key, int old_length, int new_length)
    : Change(true), key_(key), old_(old_length), new_(new_length), old_mode_(key != nullptr ? key->mode() : kKeyHold),
      new_mode_(new_length == 0 ? kKeyOwnFrame : old_mode_ == kKeyOwnFrame ? kKeyHold : old_mode_) {}

void HoldLengthUndo::set(int n, int mode) {
    if (key_ == nullptr) return;
    if (key_->mode() != mode) key_->set_interpolation_mode(mode);
    // The key keeps no hold length of its own when n is its natural one.
    if (mode != kKeyOwnFrame) key_->set_hold_length(n);
    if (SubColumnView* v = key_->subcolumn() != nullptr ? SubColumnView::view_of(key_->subcolumn()) : nullptr)
        v->refresh();
}
