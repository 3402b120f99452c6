// The import of a pencil test or a drawing-name file into the open scene: one
// ink-and-paint level node per level of the file, placed in the scene graph,
// its drawing track keyed or shortened from the file, for a pencil test a
// sound column, all as one undo step of the scene's window set.
#pragma once
#include <filesystem>
#include <optional>

#include "QORString.h"

class QORApp_PBC;
class SceneWindowSet;
class SoundCommandWindow;

// The folder of a file's path: up to and including the last "/", or else the
// last "\"; empty for a path with neither.
QORString pencil_test_folder(const QORString& path);
// A name from a pencil-test file as a path under the folder: relative, no
// ".." part, canonical and inside the folder, and a folder (a level) or a
// regular file (a sound) as asked; none otherwise.
std::optional<std::filesystem::path> pencil_test_member(const QORString& folder, const std::string& name, bool level);

void import_pencil_test(const QORString& path, SceneWindowSet& set);
void import_names_file(const QORString& path, SceneWindowSet& set);
// Command 732: the file requester "Load pencil test file" ("comp", "names"),
// then the import that the chosen file's extension asks for.
void import_pencil_test_command(SoundCommandWindow& window);
