/*
 * Connects the raster image node to its column page and its image chooser. The page and the
 * chooser are function statics, made on first use and kept for the process.
 */
#include "RasterImageRegistrar.h"

#include "PanelColumnUI.h"
#include "RasterImageUIHooks.h"
#include "RasterNodePanel.h"
#include "XSheetViewRegistry.h"

PanelColumnUI* RasterImageRegistrar::column_ui() {
    static PanelColumnUI* one = [] {
        // The layout is registered before the page is built under its name.
        RasterNodePanel::register_layout();
        return make_panel_column_ui(new RasterNodePanel, QORString(RasterNodePanel::kLayout));
    }();
    return one;
}

RasterImageUIHooks& RasterImageRegistrar::hooks() {
    static auto* one = new RasterImageUIHooks;
    return *one;
}

RasterImageRegistrar::RasterImageRegistrar() {
    [[maybe_unused]] static const bool registered = [] {
        // The page is made inside the callback, so registering does not build it yet.
        register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return column_ui(); }),
                                "CNodeRasterImage");
        return true;
    }();
    // Installed again by each start-up: the node library's own start-up clears it.
    RasterImageChooser::install(&hooks());
    register_all();
}
