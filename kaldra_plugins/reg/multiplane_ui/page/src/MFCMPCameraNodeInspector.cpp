/*
 * Builds the page from a fixed layout and carries clicks and state between its controls and the
 * column interface that owns it. A radio click sets the flag on the inspected columns and then has
 * the owner update, which reads the flag back and calls show_radio, so the page ends up showing
 * what the columns hold. The showing_ flag keeps a selection made by the page from coming back as
 * a click.
 */
#include "MFCMPCameraNodeInspector.h"

#include "InspectorWindow.h"
#include "LayoutBuilder.h"
#include "LayoutItem.h"
#include "MPCameraColumnUI.h"
#include "NodeColumnUI.h"

// The page's controls: what the user clicks goes to the owner.
class MFCMPCameraNodeInspector::Controls : public PanelClient {
public:
    explicit Controls(MFCMPCameraNodeInspector& page) : page_(page) {}
    void panel_attached() override { page_.show_radio(); }
    void button_pressed(int id) override {
        if (id == kWindowButton) page_.owner().open_window();
    }
    void radio_selected(int first_id, int index) override {
        if (showing_ || first_id != kEnabled || index < 0) return;
        page_.set_radio(index);
        // The index counts from kEnabled, so 0 is Enabled and 1 is Disabled: the flag set on the
        // columns is true for Disabled.
        set_inspected_columns_flag(index == 1);
        page_.owner().update();
    }
    bool showing_ = false;  // a selection the page makes is not the user's

private:
    MFCMPCameraNodeInspector& page_;
};

void MFCMPCameraNodeInspector::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_frame(kStateGroup, "STATE_GROUP", "Enabled");
    b.add_radiobutton(kEnabled, "ENABLED", "Enabled", 2);
    b.add_radiobutton(kDisabled, "DISABLED", "Disabled", kEnabled, 1);
    b.add_button(kWindowButton, "MULTIPLANE_WINDOW", "Multiplane Window");
    // Every control stays centred across the page at its distance from the top.
    b.add_resizing(kDisabled, 147, 49, 65, 16, -1, HCT_CENTRE, VCT_TOP, true);
    b.add_resizing(kEnabled, 147, 29, 63, 16, -1, HCT_CENTRE, VCT_TOP, true);
    b.add_resizing(kStateGroup, 135, 11, 81, 63, -1, HCT_CENTRE, VCT_TOP, true);
    b.add_resizing(kWindowButton, 128, 115, 98, 23, -1, HCT_CENTRE, VCT_TOP, true);
    b.define_initial_size(353, 254);
    b.release_layout();
}

MFCMPCameraNodeInspector::MFCMPCameraNodeInspector(MPCameraColumnUI& owner)
    : owner_(owner), controls_(std::make_unique<Controls>(*this)) {
    register_layout();
    page_.reset(make_panel_page(this));
    page_->attach_panel(QORString(""), QORString(kLayout), controls_.get());
}

// Detached while both objects still exist; as members, page_ would be destroyed first and
// controls_ after it.
MFCMPCameraNodeInspector::~MFCMPCameraNodeInspector() { page_->detach_panel(controls_.get(), false); }

PanelClient& MFCMPCameraNodeInspector::controls() { return *controls_; }

void MFCMPCameraNodeInspector::show_radio() {
    // Without a peer there is nothing to select; panel_attached calls this again and shows the
    // stored radio_.
    if (controls_->peer() == nullptr) return;
    controls_->showing_ = true;
    controls_->set_radio_selection(kEnabled, radio_);
    controls_->showing_ = false;
}

void MFCMPCameraNodeInspector::refresh() { owner_.update(); }

void MFCMPCameraNodeInspector::page_activated() { inspector_page_activated(this); }
