/*
 * Puts the form, the MDI window and the thumbnail canvas together and takes them apart again. The
 * constructor attaches the form to its window first, because the canvas control it then binds is
 * reached through the form's peer. During a generation each frame passes through the function set
 * in services(), which updates the thumbnail and then the form's progress.
 */
#include "ReplayPanelFrame.h"

#include <QMdiSubWindow>

#include "CanvasHostWidget.h"
#include "PanelFormWindow.h"
#include "PanelPeer.h"
#include "ReplayPlatform.h"
#include "ReplayThumbnail.h"
#include "WindowGraphicCanvas.h"

// The form, which turns the frame's close into a stop and a hide.
class ReplayPanelFrame::Form : public MFCReplayPanelFormView {
public:
    explicit Form(ReplayPanelFrame& frame) : frame_(frame) {}
    // Returning false refuses the close, so the window and form survive for the next show(). The
    // replay may be null before it is bound and after its owner lets go.
    bool may_close() override {
        if (replay_window() != nullptr) replay_window()->stop();
        frame_.hide();
        return false;
    }

private:
    ReplayPanelFrame& frame_;
};

ReplayPanelFrame::ReplayPanelFrame(QMdiArea* area)
    : form_(std::make_unique<Form>(*this)), canvas_(std::make_unique<WindowGraphicCanvas>()) {
    register_canvas_window_class();
    MFCReplayPanelFormView::register_layout();
    // The canvas's list owns the graphic; thumbnail_ is a borrowed pointer, valid as long as
    // canvas_.
    thumbnail_ = new ReplayThumbnail;
    canvas_->add_graphic(thumbnail_);
    window_ = make_panel_window(area);
    window_->attach_panel(QORString(kTitle), QORString(MFCReplayPanelFormView::kLayoutName), form_.get());
    if (PanelPeer* peer = form_->peer())
        if (auto* host = CanvasHostWidget::of(peer->native_control(MFCReplayPanelFormView::kCanvas))) {
            host->set_graphic_canvas(canvas_.get());
            // Without its painting delegate the canvas never reaches the control.
            canvas_->attach(nullptr);
        }
    window_->fit();
}

// The host and the window must let go of canvas_ and form_ first, since those members are
// destroyed after this body.
ReplayPanelFrame::~ReplayPanelFrame() {
    if (PanelPeer* peer = form_->peer())
        if (auto* host = CanvasHostWidget::of(peer->native_control(MFCReplayPanelFormView::kCanvas)))
            host->set_graphic_canvas(nullptr);
    window_->detach_panel(form_.get(), false);
    delete window_;
}

ReplayMovie::Services ReplayPanelFrame::services() {
    ReplayMovie::Services s = replay_platform_services(thumbnail_);
    // The original function is copied out before s.show is replaced; calling s.show from inside
    // the lambda would call itself. The lambda holds this, so the services must not be used after
    // the frame is gone.
    auto show_frame = s.show;
    s.show = [this, show_frame](const QORPixmap& frame) {
        if (show_frame) show_frame(frame);
        form_->show_progress();
    };
    return s;
}

void ReplayPanelFrame::set_replay_window(ReplayMovie* replay, std::function<void()> generate) {
    form_->set_replay_window(replay, std::move(generate));
    form_->update_panel();
}

MFCReplayPanelFormView& ReplayPanelFrame::form() { return *form_; }

QMdiSubWindow* ReplayPanelFrame::frame() const { return window_->frame(); }

void ReplayPanelFrame::show() {
    if (QMdiSubWindow* f = frame()) {
        f->show();
        f->raise();
    }
    // Runs even without an MDI frame, so the form's fields are current either way.
    form_->update_panel();
}

void ReplayPanelFrame::hide() {
    if (QMdiSubWindow* f = frame()) f->hide();
}

bool ReplayPanelFrame::shown() const {
    QMdiSubWindow* f = frame();
    return f != nullptr && f->isVisible();
}
