/*
 * Owns one drawing window for a scene window set and creates it on demand. Static initialisation
 * registers a maker that builds a frame and hands it the set's scene, which in turn creates the
 * window. From then on scene, frame and refresh calls are passed to the window, and partial
 * updates go to the view inside it.
 */
#include "DrawingWindowFrame.h"

#include <algorithm>

#include "DWView.h"
#include "DrawingWindow.h"
#include "SceneWindowSet.h"

namespace {
// Nothing reads this constant; initialising it is what runs install, so no other code has to call
// it.
[[maybe_unused]] const bool installed = [] {
    DrawingWindowFrame::install();
    return true;
}();
}  // namespace

void DrawingWindowFrame::install() {
    set_drawing_window_maker([](SceneWindowSet& set) -> DrawingWindowSeam* {
        auto* frame = new DrawingWindowFrame(&set, nullptr);
        frame->set_scene(set.scene());
        return frame;
    });
}

DrawingWindowFrame::DrawingWindowFrame(SceneWindowSet* set, QORScene* scene) : set_(set), scene_(scene) {}

DrawingWindowFrame::~DrawingWindowFrame() { destroy_window(); }

// Frames count from 1, so a missing set or a current frame of 0 gives 1.
int DrawingWindowFrame::current_frame() const { return set_ ? std::max(set_->current_frame(), 1) : 1; }

DrawingWindow* DrawingWindowFrame::drawing_window() {
    if (window_) return window_;
    window_ = new DrawingWindow(this);
    if (scene_) window_->set_scene(scene_, current_frame());
    return window_;
}

void DrawingWindowFrame::set_scene(QORScene* scene) {
    scene_ = scene;
    if (!window_) {
        // The new window receives the stored scene on creation, so returning here avoids setting
        // it twice.
        drawing_window();
        return;
    }
    if (scene_)
        window_->set_scene(scene_, current_frame());
    else
        window_->set_scene(nullptr, 1);
}

void DrawingWindowFrame::set_frame(int frame) {
    if (window_) window_->set_frame(frame);
}

void DrawingWindowFrame::destroy_window() {
    // The window leaves this owner as it goes.
    delete window_;
    // With the pointer cleared, a second call deletes null harmlessly and drawing_window() can
    // build a new window.
    window_ = nullptr;
}

QORWindow* DrawingWindowFrame::layout_window() const { return window_; }

void DrawingWindowFrame::refresh() {
    if (window_) window_->refresh();
}

bool DrawingWindowFrame::rendering() const { return window_ && window_->rendering(); }

void DrawingWindowFrame::begin_partial_update(int serial) {
    DWView* view = window_ ? window_->view() : nullptr;
    if (view == nullptr) return;
    view->set_partial_node(true, serial);
    view->request_update();
    window_->update();
}

void DrawingWindowFrame::end_partial_update() {
    DWView* view = window_ ? window_->view() : nullptr;
    if (view == nullptr) return;
    view->clear_partial_node();
    // The quick render of the edit is followed by the final one.
    view->request_restart();
    window_->update();
}

// Unlike the forwarding calls above, this creates the window when there is none.
void DrawingWindowFrame::to_front() { drawing_window()->to_front(); }
