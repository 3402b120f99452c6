// The program's replay window: the replay in its "Replay Panel" frame, bound
// to the current scene's window set. It follows that set's current frame, its
// sheet's length and trims and the scene camera's shape, lets the scene go when
// the set closes, and moves to each new current scene.
#pragma once
#include <memory>

#include "ReplayWindowSeam.h"

class QMdiArea;
class QORScene;
class ReplayFrameSource;
class ReplayMovie;
class ReplayPanelFrame;

class ReplayPanelWindow : public ReplayWindowSeam {
public:
    // source: where frames come from; null renders the scene.
    explicit ReplayPanelWindow(QMdiArea* area, std::unique_ptr<ReplayFrameSource> source = nullptr);
    ~ReplayPanelWindow() override;
    ReplayPanelWindow(const ReplayPanelWindow&) = delete;
    ReplayPanelWindow& operator=(const ReplayPanelWindow&) = delete;

    // Installs the window as the program's replay window.
    static void install();

    void show(SceneWindowSet& set) override;
    void scene_changed(SceneWindowSet* set) override;
    // Stops a generation and hides the frame; the window lives on.
    void hide();
    bool shown() const;

    ReplayMovie& replay();
    ReplayPanelFrame& frame() { return *frame_; }
    SceneWindowSet* window_set() const { return set_; }

private:
    class Replay;
    class SetListener;
    class CameraListener;
    void attach_to_scene(SceneWindowSet* set);
    // The set's current frame changed (full numbering).
    void follow_frame(int full_frame);
    void length_changed();
    // The set is going away.
    void detach();
    void camera_changed();

    std::unique_ptr<ReplayPanelFrame> frame_;
    std::unique_ptr<Replay> replay_;
    std::unique_ptr<SetListener> set_listener_;
    std::unique_ptr<CameraListener> camera_listener_;
    SceneWindowSet* set_ = nullptr;
    bool attached_ = false;
    bool shown_ = false;  // without an MDI frame to ask
};
