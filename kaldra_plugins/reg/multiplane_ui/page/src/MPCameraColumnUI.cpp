/*
 * Ties the camera's page to the multiplane window and offers one shared interface to the registry.
 * An update first lets the base class bring the window's camera up to date, then copies the
 * inspected columns' flag to the radios.
 */
#include "MPCameraColumnUI.h"

#include "MFCMPCameraNodeInspector.h"
#include "NodeColumnUI.h"

namespace {
MultiplaneWindowColumnUI::WindowMaker& installed_maker() {
    static MultiplaneWindowColumnUI::WindowMaker make = nullptr;
    return make;
}

// The maker is looked up at each call, so one installed after instance() was first used still
// takes effect.
MultiplaneWindow* make_installed_window() { return installed_maker() != nullptr ? installed_maker()() : nullptr; }
}  // namespace

MPCameraColumnUI::MPCameraColumnUI(WindowMaker make)
    : MultiplaneWindowColumnUI(make), page_(std::make_unique<MFCMPCameraNodeInspector>(*this)) {}

MPCameraColumnUI::~MPCameraColumnUI() = default;

MPCameraColumnUI& MPCameraColumnUI::instance() {
    // Lives until the process ends, as the pages the inspector holds do.
    static MPCameraColumnUI* one = new MPCameraColumnUI(&make_installed_window);
    return *one;
}

void MPCameraColumnUI::install_window_maker(WindowMaker make) { installed_maker() = make; }

InspectorPage* MPCameraColumnUI::inspector_page() { return page_.get(); }

ControlResizer* MPCameraColumnUI::page_resizer() { return page_->resizer(); }

void MPCameraColumnUI::update() {
    MultiplaneWindowColumnUI::update();
    const int flag = inq_inspected_columns_flag();
    // Every negative flag becomes -1, which selects neither radio; 0 and 1 pass through unchanged.
    page_->set_radio(flag < 0 ? -1 : flag);
    page_->show_radio();
}

void multiplane_register_ui() {
    // The static's initialiser runs once, so a repeated call registers nothing more.
    static const bool done = [] {
        register_node_column_ui(
            new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &MPCameraColumnUI::instance(); }),
            "CNodeMPCamera");
        return true;
    }();
    (void)done;
}

namespace {
// The interface joins the registry at program start, beside the node types.
[[maybe_unused]] const bool ui_registered = (multiplane_register_ui(), true);
}  // namespace
