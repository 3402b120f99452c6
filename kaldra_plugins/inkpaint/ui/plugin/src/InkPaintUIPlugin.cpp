#include "InkPaintUIPlugin.h"

#include "AddToneColumnUI.h"
#include "CNodeInkPaint.h"
#include "DWNodeEditorRegistry.h"
#include "LevelCheckListener.h"
#include "LevelDialogs.h"
#include "LevelInspector_WIN32.h"
#include "LevelsUI.h"
#include "NamingWindow_WIN32.h"
#include "PaletteColumnServices.h"
#include "PaletteCommands.h"
#include "PencilTestImport.h"
#include "QORApp_PBC.h"
#include "QORScene.h"
#include "RegistrationEditor.h"
#include "SoundCommands.h"
#include "XSheetViewRegistry.h"

namespace {

// What a later start-up in the same process must not do again: the node
// factories and the scene listener, which would otherwise ask twice per read.
void register_once_per_process() {
    static const bool done = [] {
        register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return add_tone_column_ui(); }),
                                QORString("CNodeAddTone"));
        register_dw_node_editor(
            [](DWEditorHost* scene, CNode* node) -> DWNodeEditor* {
                auto* level = dynamic_cast<CNodeInkPaint*>(node);
                return level != nullptr ? new RegistrationEditor(scene, level) : nullptr;
            },
            "CNodeInkPaint");
        return true;
    }();
    (void)done;
}

void add_level_check_listener_once() {
    // Kept for the process, as the scene's other watchers are.
    static const bool added = [] {
        QORScene::add_watcher(new LevelCheckListener);
        return true;
    }();
    (void)added;
}

}  // namespace

InkPaintUIPlugin::InkPaintUIPlugin(QORApp_PBC& app) {
    register_once_per_process();
    LevelDialogHooks::install(&ProgramLevelDialogs::instance());
    add_level_check_listener_once();
    ColumnUIServices::install(&PaletteColumnServices::instance());

    LevelInspector_PBC::set_maker([]() -> LevelInspector_PBC* { return new LevelInspector_WIN32(true); });
    static LevelInspectorCommand inspector_command;
    app.register_command(&inspector_command, LevelInspectorCommand::kCode);
    NamingWindow_WIN32::install();
    SoundCommand::set_pencil_test_import(&import_pencil_test_command);

    // One object per code, kept for the process; each start-up's application gets them.
    static PaletteCommand* palette_commands[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (palette_commands[i] == nullptr) palette_commands[i] = new PaletteCommand(PaletteCommand::kNew + i);
        app.register_command(palette_commands[i], PaletteCommand::kNew + i);
    }
    register_all();
}

InkPaintUIPlugin::~InkPaintUIPlugin() = default;
