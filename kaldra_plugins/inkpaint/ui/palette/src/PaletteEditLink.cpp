/*
 * Ties edits of a palette to the undo history of the sheet that uses it. A palette's own
 * ChangeManager holds its edits; when one is applied, the link adds an EditPaletteChange naming
 * that history to the sheet, tells the repository and redraws the drawing window. PaletteReplay
 * marks a history as being replayed, so that undo or redo doesn't add new sheet steps.
 */
#include "PaletteEditLink.h"

#include <map>

#include "CNode.h"
#include "ChangeManager.h"
#include "DrawingWindowSeam.h"
#include "KaldraPaletteRepo.h"
#include "KeyCell.h"
#include "PalPalette.h"
#include "PaletteChanges.h"
#include "QORApp_PBC.h"
#include "QORMessage.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SubColumn.h"
#include "XSheet.h"

namespace {

const ChangeManager*& replaying_history() {
    static const ChangeManager* history = nullptr;
    return history;
}

DrawingWindowSeam* drawing_window() {
    auto* app = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = app != nullptr ? app->scene_window_set() : nullptr;
    return set != nullptr ? set->drawing_seam() : nullptr;
}

}  // namespace

// Saves the outer history before replacing it, so nested replays restore one another in reverse
// order.
PaletteReplay::PaletteReplay(const ChangeManager* history) : previous_(replaying_history()) {
    replaying_history() = history;
}

PaletteReplay::~PaletteReplay() { replaying_history() = previous_; }

// The null test matters: with no replay running the slot is null too, and a null history would
// otherwise compare equal.
bool PaletteReplay::running(const ChangeManager* history) {
    return history != nullptr && replaying_history() == history;
}

// Gives the palette's own manager, or binds one from a process-wide map, after which later calls
// return at the first test.
ChangeManager& palette_history(PalPalette& palette) {
    if (ChangeManager* own = palette.inq_change_manager()) return *own;
    // Kept for the process: the sheet's history may replay it after the
    // palette's window and the palette itself are gone.
    static auto* made = new std::map<const PalPalette*, ChangeManager*>;
    ChangeManager*& history = (*made)[&palette];
    if (history == nullptr) history = new ChangeManager(100);
    palette.bind_change_manager(history);
    return *history;
}

PaletteEditLink::PaletteEditLink(KeyCell* key, const QORString& model, int index, XSheet* sheet, KaldraPaletteRepo* repo)
    : key_cell(key), model_key(model), palette_index(index), sheet_(sheet), repo_(repo) {}

void PaletteEditLink::changes_applied(unsigned, ChangeRecorder& recorder) {
    if (recorder.manager() != nullptr) palette_edited(*recorder.manager());
}

void PaletteEditLink::palette_edited(ChangeManager& history) {
    // Only a fresh edit gets a sheet step. A step added during replay would turn an undo into
    // another edit.
    if (!replaying && !PaletteReplay::running(&history) && sheet_ != nullptr) {
        if (DrawingWindowSeam* w = drawing_window()) w->end_partial_update();
        sheet_->add_change(new EditPaletteChange(&history));
        sheet_->commit_changes(QORMessage("kalinkpaint/UndoEditPalette"));
    }
    if (repo_ != nullptr) repo_->palette_edited(model_key, palette_index);
    // The flag covers a single edit, so whoever replays must set it again for the next.
    replaying = false;
    redraw();
}

void PaletteEditLink::redraw() {
    DrawingWindowSeam* w = drawing_window();
    if (w == nullptr) return;
    SubColumn* track = key_cell != nullptr ? key_cell->subcolumn() : nullptr;
    SubColumn* column = track != nullptr ? track->parent() : nullptr;
    CNode* node = column != nullptr ? column->column_node() : nullptr;
    // Limits the update to the key cell's column when its node can be found; -1 is passed when any
    // link in that chain is null.
    w->begin_partial_update(node != nullptr ? node->serial() : -1);
    w->refresh();
    w->end_partial_update();
}
