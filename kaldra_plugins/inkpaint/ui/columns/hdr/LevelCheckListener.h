// Offers the level check once a scene has been read and its graph bound:
// without asking under "AlwaysCheckLevelsOnLoad", after asking under
// "AskToCheckLevelsOnLoad", not at all otherwise.
#pragma once
#include "SceneWatcher.h"

class LevelCheckListener : public SceneWatcher {
public:
    void scene_attached(QORScene* scene, XSheetStoreController* controller) override;
};
