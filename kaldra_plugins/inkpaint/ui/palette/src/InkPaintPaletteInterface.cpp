/*
 * Closes the open palette windows first, then uninstalls the column services and the level dialogs
 * if they are still the installed ones.
 */
#include "InkPaintPaletteInterface.h"

#include "LevelDialogs.h"
#include "PaletteColumnServices.h"

void inkpaint_palette_release_ui() {
    PaletteColumnServices::instance().close_all();
    if (ColumnUIServices::installed() == &PaletteColumnServices::instance()) ColumnUIServices::install(nullptr);
    if (LevelDialogHooks::installed() == &ProgramLevelDialogs::instance()) LevelDialogHooks::install(nullptr);
}
