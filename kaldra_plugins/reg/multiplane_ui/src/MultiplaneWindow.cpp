#include "MultiplaneWindow.h"

#include <cstring>

#include "MultiplaneNodes.h"

MultiplaneWindow::MultiplaneWindow(MultiplaneFrameSeam& frame, MultiplaneCanvas& canvas, double aspect)
    : frame_(frame), canvas_(canvas), aspect_(aspect) {}

void MultiplaneWindow::set_camera(CNodeMPCamera* camera) {
    if (camera == nullptr) {
        view_.reset();
        serial_ = -1;
        frame_.hide_window();
        return;
    }
    if (camera->serial() != serial_) {
        if (!view_) view_ = std::make_unique<MultiplaneView>(canvas_, aspect_);
        serial_ = camera->serial();
        view_->set_camera(camera);
    }
    const QORString name = camera->name();
    frame_.set_title(name == QORString("MultiplaneCamera") ? QORString("Multiplane Camera")
                                                           : QORString("Multiplane Camera - ") + name);
}

void MultiplaneWindow::refresh_frame_field() { frame_.set_frame_field(frame_.to_trimmed(view_ ? view_->frame() : 1)); }

bool MultiplaneWindow::frame_field_edited(int shown) {
    const int full = frame_.to_full(shown);
    if (full > 0 && full <= frame_.frame_count()) {
        frame_.set_current_frame(full);
        return true;
    }
    refresh_frame_field();
    return false;
}

void MultiplaneWindow::update(bool application_hold) {
    if (view_ && view_->update(application_hold) && view_->frame_was_dirty()) refresh_frame_field();
}

void MultiplaneWindow::camera_removed(int serial) {
    if (serial == serial_) set_camera(nullptr);
}

void MultiplaneWindowColumnUI::update(const std::vector<CNode*>& inspected, bool any) {
    if (!any) return;
    CNode* node = inspected.empty() ? nullptr : inspected.front();
    if (node == nullptr) {
        set_camera(nullptr);
    } else if (std::strcmp(node->class_name(), "CNodeMPCamera") == 0) {
        // Exactly the camera's type: a derived class is another type.
        set_camera(static_cast<CNodeMPCamera*>(node));
    }
}

void MultiplaneWindowColumnUI::set_camera(CNodeMPCamera* camera) {
    camera_ = camera;
    if (window_ != nullptr) window_->set_camera(camera);
}

void MultiplaneWindowColumnUI::open_window() {
    if (window_ == nullptr && make_ != nullptr) window_ = make_();
    if (window_ == nullptr) return;
    window_->set_camera(camera_);
}

int MultiplaneWindowColumnUI::radio_value(const std::vector<int>& flags) {
    if (flags.empty()) return -1;
    for (int f : flags)
        if (f != flags.front()) return -1;
    return flags.front() == 0 ? 0 : 1;
}
