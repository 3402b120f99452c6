/*
 * Shows and refreshes the level inspector on command, and destroys its shared instance on release.
 */
#include "LevelsUI.h"

#include "LevelInspector_WIN32.h"

void LevelInspectorCommand::execute(QORApp_PBC&) {
    if (auto* inspector = dynamic_cast<LevelInspector_WIN32*>(LevelInspector_PBC::instance())) inspector->show_and_refresh();
}

void release_levels_ui() { LevelInspector_PBC::destroy_instance(); }
