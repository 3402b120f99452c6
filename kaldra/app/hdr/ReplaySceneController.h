// The scene controller with the program's scene file types and the Replay
// command in front of the scene commands.
#pragma once
#include "SceneController.h"

class ReplaySceneController : public SceneController {
public:
    using SceneController::SceneController;

    // "scene"; the Open requester offers "scene" and "pt".
    const char* scene_file_type() const override;
    const char* const* scene_file_types() const override;
    // 207 shows the replay window, every other code goes to the scene commands.
    void do_command(int code) override;
    // Replay is offered whenever a scene is open, read-only or not.
    bool command_enabled(int code) override;

protected:
    // The replay window for the current set, when a scene is open.
    virtual void show_replay() {}
};
