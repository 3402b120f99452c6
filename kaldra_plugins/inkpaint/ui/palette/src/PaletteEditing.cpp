/*
 * Performs the palette operations a key cell or column offers: edit, duplicate, delete, choose and
 * change of interpolation method. The key-cell operations first check the model index, and those
 * that edit, duplicate or delete also need a chosen palette and a colour stylist. Undoable work is
 * put in a change object and handed to the sheet, which is then committed once. A palette index
 * below zero means that no palette of the model is chosen.
 */
#include "PaletteEditing.h"

#include "AlertHandler.h"
#include "ColourStylists.h"
#include "ColumnUIServices.h"
#include "KaldraPaletteRepo.h"
#include "LevelModelList.h"
#include "PalPalette.h"
#include "PaletteChanges.h"
#include "PaletteSubColumn.h"
#include "QORMessage.h"
#include "XSheet.h"

namespace {

PaletteSubColumn* track_of(PaletteKeyCell* key) { return key != nullptr ? key->palette_track() : nullptr; }

XSheet* sheet_of(SubColumn* track) { return track != nullptr ? dynamic_cast<XSheet*>(track->xsheet()) : nullptr; }

// The key's column has model m.
bool has_model(PaletteKeyCell* key, int m) {
    // Valid indices run from 0 to count - 1. A true result also proves that the key and its track
    // are not null, which the callers rely on when they use the track unchecked.
    PaletteSubColumn* track = track_of(key);
    const LevelModelList* models = track != nullptr ? track->models() : nullptr;
    return models != nullptr && m >= 0 && m < models->count();
}

// Reports the refusal itself, so callers simply return false.
bool stylist_or_alert() {
    if (is_colour_stylist()) return true;
    alert(QORMessage("kalinkpaint/NotStylist"));
    return false;
}

}  // namespace

bool edit_palette(PaletteKeyCell* key, int m, int p) {
    if (!has_model(key, m)) return false;
    if (p < 0) {
        alert(QORMessage("kalinkpaint/SelPalToEdit"));
        return false;
    }
    if (!stylist_or_alert()) return false;
    PaletteSubColumn* track = track_of(key);
    KaldraPaletteRepo* repo = track->repository();
    if (repo == nullptr) return false;
    repo->open_window(track->model_key(m), p, key);
    return true;
}

// The source palette is looked up before the stylist check, so a missing palette fails without an
// alert. The index of the copy goes to the column services to become the key's palette for model
// m, and a negative index makes the result false.
bool duplicate_palette(PaletteKeyCell* key, int m, int p) {
    if (!has_model(key, m)) return false;
    if (p < 0) {
        alert(QORMessage("kalinkpaint/SelPalToDuplicate"));
        return false;
    }
    PaletteSubColumn* track = track_of(key);
    KaldraPaletteRepo* repo = track->repository();
    const QORString model_key = track->model_key(m);
    PalPalette* source = repo != nullptr ? repo->palette_at(model_key, p) : nullptr;
    if (source == nullptr) return false;
    if (!stylist_or_alert()) return false;
    const int made = repo->new_palette(model_key, *source);
    if (ColumnUIServices* services = ColumnUIServices::installed()) services->set_new_palette(*key, m, made);
    return made >= 0;
}

// Resolves the key's indices to a palette and model reference, then leaves the first-palette rule
// and the undo step to delete_scene_palette, which the palette window's Delete command also uses.
bool delete_palette(PaletteKeyCell* key, int m, int p) {
    if (!has_model(key, m)) return false;
    if (p < 0) {
        alert(QORMessage("kalinkpaint/SelPalToDelete"));
        return false;
    }
    PaletteSubColumn* track = track_of(key);
    KaldraPaletteRepo* repo = track->repository();
    const QORString model_key = track->model_key(m);
    PalPalette* palette = repo != nullptr ? repo->palette_at(model_key, p) : nullptr;
    QORFileReference* model = repo != nullptr ? repo->model_reference(model_key) : nullptr;
    if (palette == nullptr || model == nullptr) return false;
    if (!stylist_or_alert()) return false;
    return delete_scene_palette(repo, model_key, palette, model, sheet_of(track));
}

// Takes a negative p without complaint, unlike the operations above: the inspector passes -1 for
// its default palette row.
bool choose_palette(PaletteKeyCell* key, int m, int p) {
    if (!has_model(key, m)) return false;
    ColumnUIServices* services = ColumnUIServices::installed();
    if (services == nullptr) return false;
    services->set_new_palette(*key, m, p);
    return true;
}

bool delete_scene_palette(KaldraPaletteRepo* repo, const QORString& model_key, PalPalette* palette,
                          QORFileReference* model, XSheet* sheet) {
    if (repo == nullptr || palette == nullptr || model == nullptr) return false;
    // The repository keeps a model's first palette whatever happens to its
    // file, so a deletion would leave the model's list and the scene apart.
    if (repo->palette_count(model_key) > 0 && repo->palette_at(model_key, 0) == palette) {
        alert(QORMessage("kalinkpaint/CantDeleteFirstPalette", MessageText(palette->name())));
        return false;
    }
    auto* change = new DeletePaletteChange(repo, palette, model, model_key);
    // Applied here, before the sheet gets it: the sheet receives a change that has already been
    // made.
    change->apply();
    if (sheet == nullptr) {
        delete change;  // nothing to undo it in: the deletion stands
        return true;
    }
    sheet->add_change(change);
    sheet->commit_changes(QORMessage("kalinkpaint/UndoDeletePalette"));
    return true;
}

// Returns how many columns were changed. Columns already using the method are skipped: asked for
// HSV on three columns of a sheet, one of them HSV already, it adds two changes and returns 2. The
// commit comes after the loop, so those two undo as one step.
int set_interpolation_method(const std::vector<PaletteSubColumn*>& columns, bool hsv) {
    XSheet* sheet = nullptr;
    int changed = 0;
    for (PaletteSubColumn* column : columns) {
        if (column == nullptr || column->hsv() == hsv) continue;
        auto* change = new MethodChange(column, hsv);
        XSheet* s = sheet_of(column);
        if (s == nullptr) {
            // No sheet took this change, so it is freed here and not counted.
            delete change;
            continue;
        }
        sheet = s;
        sheet->add_change(change);
        ++changed;
    }
    if (sheet != nullptr) sheet->commit_changes(QORMessage("kalinkpaint/UndoMethodChange"));
    return changed;
}
