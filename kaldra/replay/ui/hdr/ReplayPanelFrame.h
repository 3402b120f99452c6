// The "Replay Panel" frame: an MDI child holding the replay panel's form, with
// the replay's thumbnail canvas bound to the form's canvas control. Closing
// it stops a generation and only hides it.
#pragma once
#include <functional>
#include <memory>

#include "MFCReplayPanelFormView.h"
#include "ReplayMovie.h"

class PanelFormWindow;
class QMdiArea;
class QMdiSubWindow;
class ReplayThumbnail;
class WindowGraphicCanvas;

class ReplayPanelFrame {
public:
    static constexpr const char* kTitle = "Replay Panel";

    // Hidden until shown; the replay window is bound afterwards, made with
    // the frame's services.
    explicit ReplayPanelFrame(QMdiArea* area = nullptr);
    ~ReplayPanelFrame();
    ReplayPanelFrame(const ReplayPanelFrame&) = delete;
    ReplayPanelFrame& operator=(const ReplayPanelFrame&) = delete;

    // The program's generation services, with the thumbnail and the form's
    // progress shown for each frame.
    ReplayMovie::Services services();
    // generate: the replay's own generation when empty.
    void set_replay_window(ReplayMovie* replay, std::function<void()> generate = nullptr);

    void show();
    void hide();
    bool shown() const;

    MFCReplayPanelFormView& form();
    PanelFormWindow* window() const { return window_; }
    QMdiSubWindow* frame() const;
    WindowGraphicCanvas* canvas() const { return canvas_.get(); }
    ReplayThumbnail* thumbnail() const { return thumbnail_; }

private:
    class Form;
    std::unique_ptr<Form> form_;
    PanelFormWindow* window_ = nullptr;
    std::unique_ptr<WindowGraphicCanvas> canvas_;
    ReplayThumbnail* thumbnail_ = nullptr;  // the canvas's
};
