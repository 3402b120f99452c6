// Follows every scene for the palette repositories: a scene gets its
// repository when it is built or read and loses it when deleted; saving the
// scene stores its palette records, and a scene with unstored palette changes
// answers that it is modified.
#pragma once
#include "SceneWatcher.h"

class PaletteRepoSceneWatcher : public SceneWatcher {
public:
    void scene_constructed(QORScene* scene) override;
    void scene_loading(QORScene* scene, XSheetStoreController* controller) override;
    void scene_destroyed(QORScene* scene) override;
    // A palette file or record that cannot be written is reported; the scene
    // then still answers that it has unsaved changes.
    void scene_saving(QORScene* scene, XSheetStoreController* controller) override;
    bool is_scene_modified(QORScene* scene) override;
};
