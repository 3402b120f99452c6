/*
 * Adds the replay command to the scene controller, offered while a scene is current, and names the
 * scene file types.
 */
#include "ReplaySceneController.h"

namespace {
constexpr int kReplay = 207;
}  // namespace

const char* ReplaySceneController::scene_file_type() const { return "scene"; }

const char* const* ReplaySceneController::scene_file_types() const {
    // The null entry marks the end of the list for its reader.
    static const char* const kTypes[] = {"scene", "pt", nullptr};
    return kTypes;
}

void ReplaySceneController::do_command(int code) {
    if (code != kReplay) {
        SceneController::do_command(code);
        return;
    }
    if (current_scene() != nullptr) show_replay();
}

bool ReplaySceneController::command_enabled(int code) {
    if (code == kReplay) return current_scene() != nullptr;
    return SceneController::command_enabled(code);
}
