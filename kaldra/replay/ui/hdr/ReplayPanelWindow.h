// The program's replay window: the replay in its "Replay Panel" frame, bound
// to the current scene's window set. It follows that set's current frame, its
// sheet's length and trims, the scene camera's shape and the drawing window's
// view and depth and the colour of the camera marks, lets the scene go when
// the set closes, and moves to each new current scene.
#pragma once
#include <memory>

#include "ReplayWindowSeam.h"

class QMdiArea;
class QORScene;
class ReplayDrawingView;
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
    // How the window finds a set's drawing window (none: every set has none).
    using DrawingViewLookup = ReplayDrawingView* (*)(SceneWindowSet& set);
    static void install_drawing_views(DrawingViewLookup lookup);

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
    class ReplaySceneListener;
    class ReplayCameraListener;
    class ReplayViewListener;
    class ReplayColourListener;
    void attach_to_scene(SceneWindowSet* set);
    // The set's current frame changed (full numbering).
    void follow_frame(int full_frame);
    void length_changed();
    // The set is going away.
    void detach();
    void camera_changed();
    // The drawing window's view changed.
    void view_changed();
    // The colour of the camera marks changed.
    void camera_colour_changed();

    std::unique_ptr<ReplayPanelFrame> frame_;
    std::unique_ptr<Replay> replay_;
    std::unique_ptr<ReplaySceneListener> set_listener_;
    std::unique_ptr<ReplayCameraListener> camera_listener_;
    std::unique_ptr<ReplayViewListener> view_listener_;
    std::unique_ptr<ReplayColourListener> colour_listener_;
    SceneWindowSet* set_ = nullptr;
    bool attached_ = false;
    bool shown_ = false;  // without an MDI frame to ask
};
