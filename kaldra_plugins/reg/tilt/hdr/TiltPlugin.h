// The perspective library object: registers "Perspective" and "Static
// Perspective", once, from its slot of the built-in plug-ins.
#pragma once
#include "ClassManager.h"

class PerspectivePlugin : public ClassRegistrar {
public:
    PerspectivePlugin();
    PerspectivePlugin(const PerspectivePlugin&) = delete;
    PerspectivePlugin& operator=(const PerspectivePlugin&) = delete;
    ~PerspectivePlugin() override;
};

// Builds the library once, for the process; later calls return at once.
void perspective_plugin_start_up();
// Fills the perspective library's slot of the built-in plug-ins.
bool register_perspective_plugin();
