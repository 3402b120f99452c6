/*
 * Ties the multiplane window to the camera chosen in the column interface. The column side
 * remembers the camera even with no window open and hands it over on opening. The window makes its
 * view for the first camera, drops it when the camera goes, and keeps the title and frame field
 * current.
 */
#include "MultiplaneWindow.h"

#include <cstring>

#include "MultiplaneNodes.h"
#include "SubColumn.h"

MultiplaneWindow::MultiplaneWindow(MultiplaneFrameSeam& frame, MultiplaneCanvas& canvas, double aspect)
    : frame_(frame), canvas_(canvas), aspect_(aspect) {}

void MultiplaneWindow::set_camera(CNodeMPCamera* camera) {
    if (camera == nullptr) {
        view_.reset();
        // The canvas lets go of the glyphs that went with the view.
        canvas_.redraw();
        // Forgetting the serial makes the same camera count as new if it is set again.
        serial_ = -1;
        frame_.hide_window();
        return;
    }
    // Setting the same camera again skips the rebuild but still refreshes the title, so a rename
    // shows.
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
    // Full frames run from 1 to the frame count; anything else puts the field back to the current
    // frame.
    if (full > 0 && full <= frame_.frame_count()) {
        frame_.set_current_frame(full);
        return true;
    }
    refresh_frame_field();
    return false;
}

void MultiplaneWindow::update(bool application_hold) {
    // The view must update first, because that call decides whether the frame was dirty.
    if (view_ && view_->update(application_hold) && view_->frame_was_dirty()) refresh_frame_field();
}

void MultiplaneWindow::camera_removed(int serial) {
    if (serial == serial_) set_camera(nullptr);
}

void MultiplaneWindowColumnUI::update() {
    const std::vector<SubColumn*> columns = inspected_columns();
    // An empty selection keeps the current camera, as does a node of another type below; a first
    // entry with no column node clears it.
    if (columns.empty()) return;
    SubColumn* column = columns.front();
    CNode* node = column != nullptr && column->is_column() ? column->column_node() : nullptr;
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
    window_->show();
}
