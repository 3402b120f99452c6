/*
 * Makes palette operations undoable. The method and palette-choice changes take effect in their
 * constructors, so apply serves them for redo, while a deletion happens only once apply is called.
 * Choosing a palette also moves the repository's hold from the old palette to the new one, and a
 * deletion keeps the palette object held so that it can return. An edit within a palette is passed
 * on to the history that recorded it.
 */
#include "PaletteChanges.h"

#include "ChangeManager.h"
#include "KaldraPaletteRepo.h"
#include "KeyCell.h"
#include "LevelModelList.h"
#include "PalPalette.h"
#include "PaletteEditLink.h"
#include "PaletteSubColumn.h"
#include "QORFileReference.h"
#include "SubColumn.h"
#include "TemplatePaletteList.h"

// ---- MethodChange -------------------------------------------------------------

MethodChange::MethodChange(PaletteSubColumn* column, bool hsv)
    : column_(column), new_hsv_(hsv), old_hsv_(column != nullptr && column->hsv()) {
    set(new_hsv_);
}

// The old value is read in the initialiser list, before the constructor sets the new one; that
// order gives revert something to return to.
void MethodChange::apply() { set(new_hsv_); }
void MethodChange::revert() { set(old_hsv_); }

void MethodChange::set(bool hsv) {
    if (column_ == nullptr) return;
    column_->set_hsv(hsv);
    column_->changed_at(-1);
}

// ---- SetNewPaletteChange --------------------------------------------------------

SetNewPaletteChange::SetNewPaletteChange(PaletteCellData* data, int model, int new_index, const QORString& model_key)
    : model_(model),
      old_index_(data != nullptr ? data->selected_palette(model) : -1),
      new_index_(new_index),
      model_key_(model_key),
      data_(data) {
    // The old index has been read by now. Undo and redo later run the same routine with the two
    // ends swapped.
    choose(old_index_, new_index_);
}

void SetNewPaletteChange::apply() { choose(old_index_, new_index_); }
void SetNewPaletteChange::revert() { choose(new_index_, old_index_); }

void SetNewPaletteChange::choose(int from, int to) {
    // An unchanged choice stops here, so the repository's holds and the key are left alone.
    if (data_ == nullptr || from == to || data_->selection() == nullptr) return;
    data_->selection()->set_selection(model_, to);
    auto* key = dynamic_cast<KeyCell*>(data_->owner());
    auto* track = key != nullptr ? dynamic_cast<PaletteSubColumn*>(key->subcolumn()) : nullptr;
    // No choice uses the model's first palette.
    if (KaldraPaletteRepo* repo = track != nullptr ? track->repository() : nullptr) {
        // Going from 0 to -1 names palette 0 in both calls; retaining first means that the hold on
        // it isn't given up in between.
        repo->retain(model_key_, to < 0 ? 0 : to);
        repo->release(model_key_, from < 0 ? 0 : from);
    }
    if (key == nullptr) return;
    key->changed();
    key->update_length();
    if (track != nullptr) {
        track->changed_at(key->frame());
        track->invalidate_label();
    }
}

// ---- DeletePaletteChange --------------------------------------------------------

DeletePaletteChange::DeletePaletteChange(KaldraPaletteRepo* repo, PalPalette* palette, QORFileReference* model,
                                         const QORString& model_key)
    : repo_(repo),
      palette_(palette),
      file_(palette != nullptr && palette->file() != nullptr ? new QORFileReference(*palette->file()) : nullptr),
      model_(model),
      model_key_(model_key) {
    // The palette object lives as long as the change may bring it back.
    if (file_ != nullptr) acquire_palette(*file_);
}

// Balances the acquire in the constructor, which happens only when the palette has a file.
DeletePaletteChange::~DeletePaletteChange() {
    if (file_ != nullptr) release_palette(*file_);
}

const char* DeletePaletteChange::relation() const {
    return palette_ != nullptr && palette_->kind() == PalPalette::kSecondary ? "SecondaryPalettes" : "Palettes";
}

void DeletePaletteChange::apply() {
    if (repo_ == nullptr || palette_ == nullptr || model_ == nullptr || file_ == nullptr) return;
    repo_->remove_palette(model_key_, palette_->name());
    // The referrers are saved before remove_palette_file can alter them. Each redo saves them
    // afresh, and revert puts back the latest list.
    saved_.reset(model_->referrers(relation()));
    remove_palette_file(*model_, palette_);
}

void DeletePaletteChange::revert() {
    if (repo_ == nullptr || palette_ == nullptr || model_ == nullptr || file_ == nullptr) return;
    // Acquired before the model or the repository is touched, so a failure here leaves both as
    // they were.
    PalPalette* back = acquire_palette(*file_);
    if (back == nullptr) return;
    model_->set_referrers(relation(), saved_.get());
    repo_->add_palette(model_key_, back);
    repo_->palette_added(model_key_, back);
}

// ---- EditPaletteChange ----------------------------------------------------------

void EditPaletteChange::apply() {
    if (history_ == nullptr) return;
    // The replay object lives until the redo has returned, so it spans the whole step; revert does
    // the same around the undo.
    PaletteReplay replay(history_);
    history_->redo();
}

void EditPaletteChange::revert() {
    if (history_ == nullptr) return;
    PaletteReplay replay(history_);
    history_->undo();
}
