// The undoable edits of palettes in a scene, filed in the exposure sheet's
// history: a palette column's colour interpolation method, a key cell's
// choice of palette for one model, a palette's deletion from its model, and
// an edit made in a palette window replayed through the palette's own history.
#pragma once
#include <memory>

#include "Change.h"
#include "QORString.h"

class ChangeManager;
class KaldraPaletteRepo;
class PalPalette;
class PaletteCellData;
class PaletteSubColumn;
class QORFileReference;
class QORFileReferenceList;

// The column's method (false RGB/CMYK, true HSV); made after nothing is
// applied: its constructor applies the new method.
class MethodChange : public Change {
public:
    MethodChange(PaletteSubColumn* column, bool hsv);
    void apply() override;
    void revert() override;

private:
    void set(bool hsv);
    PaletteSubColumn* column_;
    bool new_hsv_;
    bool old_hsv_;
};

// One key cell's choice for one model; the constructor reads the old choice
// and applies the new one, keeping the repository's use counts in step.
class SetNewPaletteChange : public Change {
public:
    SetNewPaletteChange(PaletteCellData* data, int model, int new_index, const QORString& model_key);
    void apply() override;
    void revert() override;

private:
    void choose(int from, int to);
    int model_;
    int old_index_;
    int new_index_;
    QORString model_key_;
    PaletteCellData* data_;
};

// A palette taken out of its model's list and the scene's repository; the
// change keeps a use of the palette, so that undo can put it back. The caller
// applies it before filing it.
class DeletePaletteChange : public Change {
public:
    DeletePaletteChange(KaldraPaletteRepo* repo, PalPalette* palette, QORFileReference* model,
                        const QORString& model_key);
    ~DeletePaletteChange() override;
    void apply() override;
    void revert() override;

private:
    const char* relation() const;
    KaldraPaletteRepo* repo_;
    PalPalette* palette_;
    std::unique_ptr<QORFileReference> file_;
    QORFileReference* model_;
    std::unique_ptr<QORFileReferenceList> saved_;
    QORString model_key_;
};

// A palette window's edit, already in place: undo and redo run the palette's
// own history once, marked as a replay so that it is not filed again. The
// history outlives the change (palette histories are kept for the process);
// the window's link may not, so the replay is marked on the history.
class EditPaletteChange : public Change {
public:
    explicit EditPaletteChange(ChangeManager* history) : history_(history) {}
    void apply() override;
    void revert() override;

private:
    ChangeManager* history_;
};
