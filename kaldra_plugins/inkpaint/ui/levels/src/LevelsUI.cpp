#include "LevelsUI.h"

#include "LevelInspector_WIN32.h"
#include "NamingWindow_WIN32.h"
#include "PencilTestImport.h"
#include "QORApp_PBC.h"
#include "SoundCommands.h"

void LevelInspectorCommand::execute(QORApp_PBC&) {
    if (auto* inspector = dynamic_cast<LevelInspector_WIN32*>(LevelInspector_PBC::instance())) inspector->show_and_refresh();
}

void register_levels_ui(QORApp_PBC& app) {
    LevelInspector_PBC::set_maker([]() -> LevelInspector_PBC* { return new LevelInspector_WIN32(true); });
    static LevelInspectorCommand command;
    app.register_command(&command, LevelInspectorCommand::kCode);
    NamingWindow_WIN32::install();
    SoundCommand::set_pencil_test_import(&import_pencil_test_command);
}

void release_levels_ui() { LevelInspector_PBC::destroy_instance(); }
