// What plug-ins register to follow the life of every scene: told when a scene
// is built, read, attached and deleted, and asked whether it holds unsaved
// changes of a scene.
#pragma once
#include "QORObject.h"

class QORScene;
class XSheetStoreController;

class SceneWatcher : public QORObject {
public:
    ~SceneWatcher() override;

    virtual void scene_constructing(QORScene*) {}
    virtual void scene_constructed(QORScene*) {}
    virtual void scene_destroying(QORScene*) {}
    virtual void scene_destroyed(QORScene*) {}
    virtual void scene_loading(QORScene*, XSheetStoreController*) {}
    virtual void scene_loaded(QORScene*, XSheetStoreController*) {}
    virtual void scene_attached(QORScene*, XSheetStoreController*) {}
    // Raised around writing a scene's folder.
    virtual void scene_saving(QORScene*, XSheetStoreController*) {}
    virtual void scene_saved(QORScene*, XSheetStoreController*) {}
    virtual bool is_scene_modified(QORScene*) { return false; }
};
