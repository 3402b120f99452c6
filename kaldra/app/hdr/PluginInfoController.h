// The plug-in information window's panel: the known plug-in libraries in a
// list, with the description and copyright texts of the one picked. Closing
// only hides the window.
#pragma once
#include "PanelClient.h"

class PanelFormWindow;
class QMdiArea;

class PluginInfoController : public PanelClient {
public:
    static constexpr const char* kLayoutName = "Plugin Info Window";
    enum : int { kListFrame = 1000, kList = 1001, kDescFrame = 1002, kDescText = 1003, kCopyFrame = 1004, kCopyText = 1005 };

    // Registers the panel layout unless it is registered already.
    static void describe_layout();
    // The window with the controller attached and the list filled; null when
    // the layout could not be realised.
    static PanelFormWindow* make_window(QMdiArea* area, PluginInfoController* controller);

    // One row per known library, in list order; the two texts emptied.
    void fill_list();
    void list_selection_changed(int id, int index, int data) override;
    // Hides the window instead.
    bool may_close() override;

    void set_window(PanelFormWindow* w) { window_ = w; }

private:
    PanelFormWindow* window_ = nullptr;
};
