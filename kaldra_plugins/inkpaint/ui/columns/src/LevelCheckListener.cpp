/*
 * Starts the level check when a scene is attached; the always setting outranks the asking one, and
 * with neither set nothing runs.
 */
#include "LevelCheckListener.h"

#include "LevelChecker.h"
#include "QORScene.h"
#include "Settings.h"

void LevelCheckListener::scene_attached(QORScene* scene, XSheetStoreController*) {
    const bool always = defaults_bool(QORString("AlwaysCheckLevelsOnLoad"), false);
    if (!always && !defaults_bool(QORString("AskToCheckLevelsOnLoad"), false)) return;
    if (scene != nullptr && scene->xsheet() != nullptr) check_levels_after_load(*scene->xsheet(), always);
}
