/*
 * Keeps one table of file operations in use, never null; set_scene_file_ops swaps it and answers
 * the previous one for restoring.
 */
#include "SceneFileOps.h"

#include "FileUtils.h"

namespace {
const SceneFileOps kFileSystem{&file_rename, &remove_file, &sync_directory};
const SceneFileOps* installed = &kFileSystem;
}  // namespace

const SceneFileOps& scene_file_ops() { return *installed; }

const SceneFileOps* set_scene_file_ops(const SceneFileOps* ops) {
    const SceneFileOps* previous = installed;
    installed = ops != nullptr ? ops : &kFileSystem;
    return previous;
}
