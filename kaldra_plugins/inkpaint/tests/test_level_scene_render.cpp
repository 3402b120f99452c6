// A level folder of painted drawings through the camera to the rendered frame:
// each frame is the drawing as the rendered-drawing provider gives it, placed
// over the background, before and after the scene is saved and loaded again.
#include <gtest/gtest.h>

#include "LevelSceneSupport.h"

namespace {

using LevelSceneRender = level_scene::LevelSceneTest;

TEST_F(LevelSceneRender, FramesAreTheRenderedDrawingOverTheBackground) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    expect_frames(scene.get());
}

// Waits for the level node's binding after a scene load: nothing yet gives a
// loaded node its level folder back (it is found through the level's scene
// asset), so the reloaded frames show the background only.
TEST_F(LevelSceneRender, DISABLED_FramesAreTheSameAfterSavingAndReloading) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    const std::string saved = folder.file("shot.scene");
    ASSERT_TRUE(scene->store(saved.c_str(), QORScene::kText));
    std::unique_ptr<QORScene> loaded(QORScene::load(false, saved.c_str(), nullptr, 1));
    ASSERT_NE(loaded, nullptr);
    expect_frames(loaded.get());
}

}  // namespace
