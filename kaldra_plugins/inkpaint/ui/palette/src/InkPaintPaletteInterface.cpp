#include "InkPaintPaletteInterface.h"

#include "LevelDialogs.h"
#include "PaletteColumnServices.h"
#include "PaletteCommands.h"
#include "RegistrationEditor.h"

void inkpaint_palette_register_ui(QORApp_PBC& app) {
    ColumnUIServices::install(&PaletteColumnServices::instance());
    LevelDialogHooks::install(&ProgramLevelDialogs::instance());
    register_palette_commands(app);
    RegistrationEditor::register_editor();
}

void inkpaint_palette_release_ui() {
    PaletteColumnServices::instance().close_all();
    if (ColumnUIServices::installed() == &PaletteColumnServices::instance()) ColumnUIServices::install(nullptr);
    if (LevelDialogHooks::installed() == &ProgramLevelDialogs::instance()) LevelDialogHooks::install(nullptr);
}
