/*
 * Keeps one replay in step with whichever window set is current. Both show() and scene_changed()
 * go through attach_to_scene(), which gives the replay its scene, range, current frame and drawing
 * view and makes new listeners for them. The listeners call back into this window, which updates
 * the replay and renders a new frame when the panel is visible. When the set closes, detach()
 * drops the references to it, and a later attach starts afresh because attached_ is false.
 */
#include "ReplayPanelWindow.h"

#include <QMdiSubWindow>

#include "KaldraColourPrefs.h"
#include "QORApp.h"
#include "QORCamera.h"
#include "QORFrameWin.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ReplayDrawingView.h"
#include "ReplayPanelFrame.h"
#include "ReplayThumbnail.h"
#include "SceneController.h"
#include "SceneWindowSet.h"

namespace {

// Static initialisation runs install(), so linking this code in is enough; the flag's value is not
// used.
[[maybe_unused]] const bool installed = [] {
    ReplayPanelWindow::install();
    return true;
}();

// A static inside a function is initialised on first use, so a lookup can be installed even during
// another file's static initialisation.
ReplayPanelWindow::DrawingViewLookup& drawing_views() {
    static ReplayPanelWindow::DrawingViewLookup lookup = nullptr;
    return lookup;
}

}  // namespace

// The replay with its thumbnail on the panel's canvas.
class ReplayPanelWindow::Replay : public ReplayMovie {
public:
    // Starts without a scene; attach_to_scene() supplies it. The frame must already be built, as
    // its services() is called here.
    Replay(ReplayPanelFrame& frame, std::unique_ptr<ReplayFrameSource> source)
        : ReplayMovie(nullptr, frame.services(), std::move(source)), frame_(frame) {}

protected:
    void show_thumbnail(std::unique_ptr<QORPixmap> pixmap) override {
        if (frame_.thumbnail() != nullptr) frame_.thumbnail()->set_pixmap(std::move(pixmap));
    }
    QORColour mark_colour() const override { return KaldraColourPrefs::instance().colours(); }

private:
    ReplayPanelFrame& frame_;
};

class ReplayPanelWindow::ReplaySceneListener : public SceneFrameListener {
public:
    ReplaySceneListener(SceneWindowSet* set, ReplayPanelWindow& owner) : SceneFrameListener(set), owner_(owner) {}
    void frame_changed(int frame) override { owner_.follow_frame(frame); }
    void length_changed() override { owner_.length_changed(); }
    // The base class leaves the set first, then the owner drops the rest. The owner must not
    // destroy this listener in that call, because this function is still running.
    void detach() override {
        SceneFrameListener::detach();
        owner_.detach();
    }

private:
    ReplayPanelWindow& owner_;
};

class ReplayPanelWindow::ReplayCameraListener : public CameraWatcher {
public:
    ReplayCameraListener(QORCamera* camera, ReplayPanelWindow& owner) : CameraWatcher(camera), owner_(owner) {}
    void camera_changed() override { owner_.camera_changed(); }

private:
    ReplayPanelWindow& owner_;
};

// Joins the drawing window's listeners and leaves them when it goes.
class ReplayPanelWindow::ReplayViewListener : public DrawingViewListener {
public:
    ReplayViewListener(ReplayDrawingView* view, ReplayPanelWindow& owner) : view_(view), owner_(owner) {
        view_->add_listener(this);
    }
    // Uses the view, so the listener has to be destroyed while the view still exists;
    // ReplayPanelWindow::detach() resets it for that reason.
    ~ReplayViewListener() override { view_->remove_listener(this); }
    ReplayViewListener(const ReplayViewListener&) = delete;
    ReplayViewListener& operator=(const ReplayViewListener&) = delete;
    void view_changed() override { owner_.view_changed(); }
    void bits_per_sample_changed(int bits) override { owner_.replay().set_bits_per_sample(bits); }

private:
    ReplayDrawingView* view_;
    ReplayPanelWindow& owner_;
};

class ReplayPanelWindow::ReplayColourListener : public ColourPrefsListener {
public:
    explicit ReplayColourListener(ReplayPanelWindow& owner) : owner_(owner) {}
    void colour_changed(int n) override {
        if (n == kCameraColour) owner_.camera_colour_changed();
    }
    // The marks are drawn in the "Camera" colour.
    static constexpr int kCameraColour = 2;

private:
    ReplayPanelWindow& owner_;
};

void ReplayPanelWindow::install_drawing_views(DrawingViewLookup lookup) { drawing_views() = lookup; }

void ReplayPanelWindow::install() {
    set_replay_window_maker([](SceneController& app) -> ReplayWindowSeam* {
        QORFrameWin* main = app.main_frame();
        return new ReplayPanelWindow(main != nullptr ? main->mdi_area() : nullptr);
    });
}

// The members are initialised in their declared order, frame_ before replay_, which lets Replay
// take the frame's services. Swapping the declarations would hand it a frame not yet made.
ReplayPanelWindow::ReplayPanelWindow(QMdiArea* area, std::unique_ptr<ReplayFrameSource> source)
    : frame_(std::make_unique<ReplayPanelFrame>(area)), replay_(std::make_unique<Replay>(*frame_, std::move(source))),
      colour_listener_(std::make_unique<ReplayColourListener>(*this)) {
    frame_->set_replay_window(replay_.get());
}

ReplayPanelWindow::~ReplayPanelWindow() {
    // The listeners leave the set, the camera and the view before the replay goes.
    colour_listener_.reset();
    view_listener_.reset();
    camera_listener_.reset();
    set_listener_.reset();
    // replay_ is destroyed before frame_, so the form must drop its pointer to the replay here.
    frame_->set_replay_window(nullptr);
}

ReplayMovie& ReplayPanelWindow::replay() { return *replay_; }

bool ReplayPanelWindow::shown() const {
    QMdiSubWindow* f = frame_->frame();
    // isHidden() tells whether the frame itself was hidden, so a panel inside a hidden or not yet
    // shown main window still counts as shown; isVisible() would say no. Without an MDI frame the
    // shown_ flag answers instead.
    return f != nullptr ? !f->isHidden() : shown_;
}

void ReplayPanelWindow::show(SceneWindowSet& set) {
    // A different set has to count as a new attachment, or attach_to_scene() would skip giving its
    // scene to the replay.
    if (&set != set_) attached_ = false;
    attach_to_scene(&set);
    if (replay_->scene() == nullptr) return;
    // Read before shown_ is set; otherwise, without an MDI frame, the panel would seem already
    // shown and its first frame would not be rendered.
    const bool was_shown = shown();
    shown_ = true;
    frame_->show();
    if (!was_shown) replay_->show_frame();
}

void ReplayPanelWindow::hide() {
    replay_->stop();
    shown_ = false;
    frame_->hide();
}

void ReplayPanelWindow::scene_changed(SceneWindowSet* set) {
    attached_ = false;
    // Remembered so that a frame is rendered just when the scene really changes, not when the same
    // one is announced again.
    QORScene* before = replay_->scene();
    attach_to_scene(set);
    if (shown() && replay_->scene() != before) replay_->show_frame();
}

// Safe to repeat for the same set: the scene is kept, while the range, current frame and listeners
// are renewed. A null set, or one without a scene, drops the listeners and the drawing view and
// returns early.
void ReplayPanelWindow::attach_to_scene(SceneWindowSet* set) {
    QORScene* scene = set != nullptr ? set->scene() : nullptr;
    if (!attached_) {
        attached_ = true;
        // A new scene has its renderer set up and its whole range.
        if (scene != replay_->scene()) replay_->set_scene(scene);
    }
    set_ = set;
    if (scene == nullptr) {
        set_ = nullptr;
        set_listener_.reset();
        camera_listener_.reset();
        view_listener_.reset();
        replay_->set_drawing_view(nullptr);
        return;
    }
    replay_->reset_range(false);
    const int t = replay_->to_trimmed(set->current_frame());
    // The set counts in full numbering and the replay in trimmed. A current frame of 0 or below
    // stands for no usable frame, so full frame 1 is converted instead.
    replay_->set_current(set->current_frame() > 0 ? t : replay_->to_trimmed(1));
    set_listener_ = std::make_unique<ReplaySceneListener>(set, *this);
    camera_listener_ =
        scene->camera() != nullptr ? std::make_unique<ReplayCameraListener>(scene->camera(), *this) : nullptr;
    ReplayDrawingView* view = drawing_views() != nullptr ? drawing_views()(*set) : nullptr;
    // The new listener is made before the assignment destroys the old one, so for a moment both
    // can be registered.
    view_listener_ = view != nullptr ? std::make_unique<ReplayViewListener>(view, *this) : nullptr;
    if (view != replay_->drawing_view()) replay_->set_drawing_view(view);
    frame_->form().update_panel();
}

void ReplayPanelWindow::follow_frame(int full_frame) {
    // Compared in full numbering, so a report of the frame already current renders nothing. A
    // hidden panel skips the change as well; show() picks up the set's frame through
    // attach_to_scene().
    if (!shown() || replay_->to_full(replay_->current()) == full_frame) return;
    replay_->set_current(replay_->to_trimmed(full_frame));
    replay_->show_frame();
}

void ReplayPanelWindow::length_changed() {
    replay_->reset_range(true);
    frame_->form().update_panel();
}

void ReplayPanelWindow::detach() {
    // Comes first so that a generation is stopped while the scene still exists.
    if (shown()) hide();
    attached_ = false;
    // set_listener_ is not reset with the others: this call comes from its own detach(), and
    // destroying it here would delete an object still in use.
    camera_listener_.reset();
    view_listener_.reset();
    replay_->set_drawing_view(nullptr);
    // The set and its scene are about to go: nothing may still point at them.
    set_ = nullptr;
    replay_->set_scene(nullptr);
    frame_->form().update_panel();
}

void ReplayPanelWindow::camera_changed() {
    QORScene* scene = replay_->scene();
    if (scene == nullptr || scene->camera() == nullptr) return;
    // Camera changes that keep the shape end here. The cast matters because a ratio such as 4/3
    // held as a double differs from its float value, and would look like a new shape each time.
    if (static_cast<float>(scene->camera()->aspect_ratio()) == replay_->aspect()) return;
    replay_->setup_renderer();
    if (shown()) replay_->show_frame();
}

void ReplayPanelWindow::view_changed() {
    // The camera view does not follow the drawing window. In the other view the renderer is set up
    // even while the panel is hidden, and just the rendering waits until it is shown.
    if (replay_->camera_view()) return;
    replay_->setup_renderer();
    if (shown()) replay_->show_frame();
}

void ReplayPanelWindow::camera_colour_changed() {
    // Only the "Current" view has marks; they are part of the rendered frame.
    if (replay_->camera_view() || !shown()) return;
    // No renderer setup is needed, since Replay::mark_colour() asks the preferences for the colour
    // at every call.
    replay_->show_frame();
}
