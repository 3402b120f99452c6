// The column interface of multiplane camera columns with its inspector page:
// one for every camera column, made on first use, and the plug-in's
// registration of it under "CNodeMPCamera".
#pragma once
#include <memory>

#include "MultiplaneWindow.h"

class MFCMPCameraNodeInspector;

class MPCameraColumnUI : public MultiplaneWindowColumnUI {
public:
    explicit MPCameraColumnUI(WindowMaker make);
    ~MPCameraColumnUI() override;

    // The one interface the registry hands out; it opens windows through the
    // maker installed last (none: the button does nothing).
    static MPCameraColumnUI& instance();
    static void install_window_maker(WindowMaker make);

    InspectorPage* inspector_page() override;
    ControlResizer* page_resizer() override;
    // The window follows the first column; the radio shows the columns' common flag.
    void update() override;
    MFCMPCameraNodeInspector& page() const { return *page_; }

private:
    std::unique_ptr<MFCMPCameraNodeInspector> page_;
};

// Registers the multiplane plug-in's interface parts, once per run.
void multiplane_register_ui();
