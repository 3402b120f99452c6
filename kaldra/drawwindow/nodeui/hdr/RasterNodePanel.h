// The back-end of the raster image column page, the toolkit panel
// "RasterNodeInsp": Enabled/Disabled for the nodes of the inspected columns
// and their "Dimmed" and "Strip White" display options.
#pragma once
#include "NodeColumnPanel.h"
#include "PanelClient.h"

// The toolkit panel's back-end, as the node-column pages know it.
using PanelBackEnd = PanelClient;

class RasterNodePanel : public NodeColumnPanel {
public:
    static constexpr const char* kLayout = "RasterNodeInsp";
    enum Control { kEnableFrame = 1000, kEnabled = 1001, kDisabled = 1002, kDimmed = 1003, kStripWhite = 1004 };
    // Registers the layout, once per process.
    static void register_layout();

    // The inspected nodes' common disabled, dimmed and strip-white flags;
    // -1 shows no choice (values differ, a column that is no raster image
    // node, nothing inspected).
    void refresh() override;
    // "Enabled" (value 0) or "Disabled" (value 1) for every inspected node, one undo step.
    void control_changed(int id, int value);
    // Dimmed (kDimmed) or strip white (any other id) for the inspected raster
    // image nodes, one undo step; every inspected node column is redrawn.
    void set_value(int id, int value);

    void radio_selected(int first_id, int index) override;
    void tick_box_changed(int id, bool checked) override;

    // The common dimmed (kDimmed) or strip-white flag of the inspected columns' nodes.
    static int common_display_flag(int id);

private:
    bool showing_ = false;
    int shown_[2] = {-1, -1};  // the dimmed and strip-white states last shown
};
