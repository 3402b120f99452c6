// The listener a palette's recorder gets while a palette window edits it:
// each committed edit becomes one step of the exposure sheet's history and is
// announced to the key cells that use the palette.
#pragma once
#include "ChangeRecorder.h"
#include "QORString.h"

class ChangeManager;
class KaldraPaletteRepo;
class PalPalette;
class KeyCell;
class XSheet;

class PaletteEditLink : public ChangeListener {
public:
    // The sheet and repository are those of the key cell's scene (not owned).
    PaletteEditLink(KeyCell* key_cell, const QORString& model_key, int palette_index, XSheet* sheet,
                    KaldraPaletteRepo* repo);

    void changes_applied(unsigned group, ChangeRecorder& recorder) override;
    virtual void palette_edited(ChangeManager& history);
    virtual void redraw();

    KeyCell* key_cell;
    QORString model_key;
    int palette_index;
    bool replaying = false;

    XSheet* sheet() const { return sheet_; }
    KaldraPaletteRepo* repository() const { return repo_; }
    // The scene went: nothing is filed or announced any more.
    void forget_scene() {
        sheet_ = nullptr;
        repo_ = nullptr;
        key_cell = nullptr;
    }

private:
    XSheet* sheet_;
    KaldraPaletteRepo* repo_;
};

// Marks a palette history as replaying while the exposure sheet's undo or redo
// runs it, so that the links of its palettes file nothing.
class PaletteReplay {
public:
    explicit PaletteReplay(const ChangeManager* history);
    ~PaletteReplay();
    PaletteReplay(const PaletteReplay&) = delete;
    PaletteReplay& operator=(const PaletteReplay&) = delete;
    static bool running(const ChangeManager* history);

private:
    const ChangeManager* previous_;
};

// The history a palette edited in a window records into: its own when it has
// one, else one made for it and kept for the process.
ChangeManager& palette_history(PalPalette& palette);
