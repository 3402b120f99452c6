// The multiplane library object: registers the multiplane data type and the
// "Depth" and "Multiplane Camera" node types, once, from its slot of the
// built-in plug-ins.
#pragma once
#include "ClassManager.h"

class MultiplanePlugin : public ClassRegistrar {
public:
    MultiplanePlugin();
    MultiplanePlugin(const MultiplanePlugin&) = delete;
    MultiplanePlugin& operator=(const MultiplanePlugin&) = delete;
    ~MultiplanePlugin() override;
};

// Builds the library once, for the process; later calls return at once.
void multiplane_plugin_start_up();
// Fills the multiplane library's slot of the built-in plug-ins.
bool register_multiplane_plugin();
