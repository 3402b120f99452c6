// The registration node's inspector page on the panel toolkit: the input
// rows, the kind of the selected input, "Save Reg into Drawings" and
// Enabled/Disabled, showing and driving the RegNodeColumnUI.
#pragma once
#include "PanelClient.h"

class RegNodeColumnUI;

class RegNodePanel : public PanelClient {
public:
    static constexpr const char* kLayout = "RegNodePage";
    enum Control { kInputs = 1001, kType = 1002, kSave = 1003, kEnabled = 1014, kDisabled = 1015, kState = 1016 };
    // Registers the page's layout, once per run.
    static void register_layout();

    explicit RegNodePanel(RegNodeColumnUI& page) : page_(page) {}

    // The back-end's rows, kinds, enables and radio into the controls.
    void show_state();
    void panel_attached() override { show_state(); }
    void button_pressed(int id) override;
    void list_selection_changed(int id, int index, int data) override;
    void combo_selection_changed(int id, int index, int data) override;
    void radio_selected(int first_id, int index) override;

private:
    RegNodeColumnUI& page_;
    bool showing_ = false;  // changes made while showing are not the user's
};
