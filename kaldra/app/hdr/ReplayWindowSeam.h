// The program's replay window, made by the library that has one (none in
// programs without it): opened by the Replay command for the current scene and
// told each time the application's current window set changes.
#pragma once

class SceneController;
class SceneWindowSet;

class ReplayWindowSeam {
public:
    virtual ~ReplayWindowSeam() = default;
    // Shows the window for the set's scene, or brings it to the top.
    virtual void show(SceneWindowSet& set) = 0;
    // The new current set; null when no scene is left open.
    virtual void scene_changed(SceneWindowSet* set) = 0;
};

// Given the application whose main frame holds the window.
using ReplayWindowMaker = ReplayWindowSeam* (*)(SceneController& app);
void set_replay_window_maker(ReplayWindowMaker maker);
ReplayWindowMaker replay_window_maker();
