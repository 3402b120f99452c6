// The multiplane camera's inspector page: Enabled/Disabled for the inspected
// camera columns and the button that opens the multiplane window, as a page
// of the inspector frame built from a panel layout.
#pragma once
#include <memory>

#include "InspectorPage.h"
#include "PanelClient.h"
#include "PanelPropertyPage.h"

class MPCameraColumnUI;

class MFCMPCameraNodeInspector : public InspectorPage, public PanelPageOwner {
public:
    static constexpr const char* kLayout = "MPCameraNodePage";
    enum Control { kWindowButton = 1000, kEnabled = 1007, kDisabled = 1008, kStateGroup = 1009 };
    // Registers the page's layout, once per run.
    static void register_layout();

    explicit MFCMPCameraNodeInspector(MPCameraColumnUI& owner);
    ~MFCMPCameraNodeInspector() override;

    QORString title() const override { return QORString("Property Page"); }
    QWidget* page_widget() override { return page_.get(); }
    // The owner reads the inspected columns again and the page shows them.
    void refresh() override;
    ControlResizer* resizer() const override { return page_->resizer(); }
    void page_activated() override;
    void page_deactivated() override {}

    // -1 none, 0 "Enabled", 1 "Disabled"; shown by show_radio.
    int radio() const { return radio_; }
    void set_radio(int value) { radio_ = value; }
    void show_radio();
    MPCameraColumnUI& owner() const { return owner_; }
    PanelClient& controls();

private:
    class Controls;
    MPCameraColumnUI& owner_;
    int radio_ = -1;
    std::unique_ptr<Controls> controls_;
    std::unique_ptr<PanelPropertyPage> page_;
};
