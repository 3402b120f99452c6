/*
 * Passes scene events on to the one palette registry: a scene is added when constructed or loading
 * and removed when destroyed, and the registry stores its palettes on saving and answers whether
 * changes remain unstored.
 */
#include "PaletteRepoSceneWatcher.h"

#include "PaletteRepoRegistry.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "XSheetStoreController.h"

void PaletteRepoSceneWatcher::scene_constructed(QORScene* scene) { PaletteRepoRegistry::instance().add(scene); }

void PaletteRepoSceneWatcher::scene_loading(QORScene* scene, XSheetStoreController*) {
    PaletteRepoRegistry::instance().add(scene);
}

void PaletteRepoSceneWatcher::scene_destroyed(QORScene* scene) { PaletteRepoRegistry::instance().remove(scene); }

void PaletteRepoSceneWatcher::scene_saving(QORScene* scene, XSheetStoreController* controller) {
    // The store stands first in the test, so it runs even with a null controller, which only skips
    // the report.
    if (PaletteRepoRegistry::instance().store(scene) == 0 || controller == nullptr) return;
    controller->report_failure(QORMessage("kalinkpaint/CantStorePalettes", MessageText(controller->root_path())));
}

bool PaletteRepoSceneWatcher::is_scene_modified(QORScene* scene) {
    return PaletteRepoRegistry::instance().has_unstored_changes(scene);
}
