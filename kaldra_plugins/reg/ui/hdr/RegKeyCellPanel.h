// The registration key cell's inspector page on the panel toolkit: the "Reg"
// and "Reg To" lists of the track's inputs, the links of the cell, and Add
// Link and Remove Link, showing and driving the RegKeyCellInspector.
#pragma once
#include "PanelClient.h"

class RegKeyCellInspector;

class RegKeyCellPanel : public PanelClient {
public:
    static constexpr const char* kLayout = "RegKeyCellPage";
    enum Control {
        kRegList = 1004,
        kAddLink = 1005,
        kRegToList = 1006,
        kLinksList = 1007,
        kRemoveLink = 1008,
        kRegGroup = 1009,
        kRegToGroup = 1010,
        kLinksGroup = 1013,
    };
    // Registers the page's layout, once per run.
    static void register_layout();

    explicit RegKeyCellPanel(RegKeyCellInspector& inspector) : inspector_(inspector) {}

    // The inspector's lists, selections and button enables into the controls.
    void show_state();
    void panel_attached() override { show_state(); }
    void button_pressed(int id) override;
    void list_selection_changed(int id, int index, int data) override;

private:
    int selection(int list);

    RegKeyCellInspector& inspector_;
    bool showing_ = false;  // selection changes made while showing are not the user's
};
