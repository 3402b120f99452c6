// The "&Palette" commands, codes 400 to 407, on the current palette window:
// new, delete, clear selection, number of columns, select all, colour
// correction, promote and import. Each does nothing without a current window.
#pragma once
#include <functional>

#include "QORAppCommand.h"
#include "QORString.h"

class PalPalette;
class QORApp_PBC;

class PaletteCommand : public QORAppCommand {
public:
    enum Code : int {
        kNew = 400, kDelete = 401, kClearSelection = 402, kColumns = 403, kSelectAll = 404, kColourCorrect = 405,
        kPromote = 406, kImport = 407
    };
    explicit PaletteCommand(int code) : code_(code) {}
    void execute(QORApp_PBC& app) override;
    bool is_enabled() const override { return true; }
    int code() const { return code_; }

private:
    int code_;
};

// The palette browser's stand-in for Import: the palette chosen, which the
// palette registry keeps, or null when cancelled. The default asks for a
// ".pal" file.
using PaletteChooser = std::function<PalPalette*()>;
void set_palette_chooser(PaletteChooser chooser);

// The colour-correction window's stand-in: what it was last pointed at.
struct ColourCorrectionTarget {
    PalPalette* palette = nullptr;
    int attributes = 0;
    bool shown = false;
};
const ColourCorrectionTarget& colour_correction_target();
