// The file operations through which a scene save puts its new sections in
// place and takes them back, behind one table so that tests can make any one
// of them fail.
#pragma once
#include "QORString.h"

struct SceneFileOps {
    // Results are 0 or an errno value.
    int (*rename)(const QORString& from, const QORString& to);
    int (*remove)(const QORString& path);
    int (*sync_folder)(const QORString& folder);
};

// The operations in use: the file system's own unless others are installed.
const SceneFileOps& scene_file_ops();
// Installs ops (null: the file system's own again); answers the previous ones.
// User-interface thread only, like the saves.
const SceneFileOps* set_scene_file_ops(const SceneFileOps* ops);
