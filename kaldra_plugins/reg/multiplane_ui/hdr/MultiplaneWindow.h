// The multiplane window's logic over its frame (title, frame field, show and
// hide), and the column interface of the camera's inspector page, which opens
// the one window and keeps it on the inspected camera.
#pragma once
#include <memory>
#include <vector>

#include "MultiplaneView.h"
#include "NodeColumnUI.h"
#include "QORString.h"

class CNodeMPCamera;

// What the window needs of its frame and of the scene.
class MultiplaneFrameSeam {
public:
    virtual ~MultiplaneFrameSeam() = default;
    virtual void set_title(const QORString& title) = 0;
    virtual void set_frame_field(int shown) = 0;
    virtual void show_window() = 0;
    virtual void hide_window() = 0;
    virtual int frame_count() const = 0;
    virtual void set_current_frame(int frame) = 0;
    // The exposure sheet's trimmed numbering.
    virtual int to_trimmed(int frame) const { return frame; }
    virtual int to_full(int shown) const { return shown; }
};

class MultiplaneWindow {
public:
    MultiplaneWindow(MultiplaneFrameSeam& frame, MultiplaneCanvas& canvas, double aspect);
    // Null clears the window and hides it.
    void set_camera(CNodeMPCamera* camera);
    // A typed frame outside the scene is not applied: the field shows the frame again.
    bool frame_field_edited(int shown);
    void refresh_frame_field();
    void update(bool application_hold);
    // The graph no longer holds the shown camera.
    void camera_removed(int serial);
    // Shown and brought to the front.
    void show() { frame_.show_window(); }

    MultiplaneView* view() const { return view_.get(); }
    int shown_serial() const { return serial_; }

private:
    MultiplaneFrameSeam& frame_;
    MultiplaneCanvas& canvas_;
    double aspect_;
    std::unique_ptr<MultiplaneView> view_;
    int serial_ = -1;
};

// The column interface of multiplane cameras: keeps the one multiplane
// window on the camera of the first inspected column and opens it.
class MultiplaneWindowColumnUI : public XSNodeColumnUI {
public:
    // Makes the window on first use.
    using WindowMaker = MultiplaneWindow* (*)();
    explicit MultiplaneWindowColumnUI(WindowMaker make) : make_(make) {}

    using XSNodeColumnUI::refresh_page;
    void refresh_page() override { update(); }
    // The first inspected column's node (null: a column without one); no
    // columns leaves everything as it is, another kind of node too.
    virtual void update();
    virtual void set_camera(CNodeMPCamera* camera);
    virtual void open_window();
    MultiplaneWindow* window() const { return window_; }
    CNodeMPCamera* camera() const { return camera_; }

private:
    WindowMaker make_;
    MultiplaneWindow* window_ = nullptr;
    CNodeMPCamera* camera_ = nullptr;
};
