// Start-up registration of the raster image node's interface: its column
// page under "CNodeRasterImage" and its image chooser for the node. Made by
// the program's initialisation before the universal module's registrar; the
// registration happens once however many are made.
#pragma once
#include "ClassManager.h"

class PanelColumnUI;
class RasterImageUIHooks;

class RasterImageRegistrar : public ClassRegistrar {
public:
    RasterImageRegistrar();

    // The one column page of raster image nodes, made on first use.
    static PanelColumnUI* column_ui();
    // The chooser installed for the node, kept for the process.
    static RasterImageUIHooks& hooks();
};
