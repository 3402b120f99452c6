// The registration plug-in's library object: makes sure the painted-drawing
// data type is registered, then registers the "Reg", "Register To", "Reg
// Matte" and "Reg Blur" node types and the plain class of their shared base.
// Built once, at start-up, from its slot of the built-in plug-ins.
#pragma once
#include "ClassManager.h"

class RegPlugin : public ClassRegistrar {
public:
    RegPlugin();
    RegPlugin(const RegPlugin&) = delete;
    RegPlugin& operator=(const RegPlugin&) = delete;
    ~RegPlugin() override;
};

// Builds the library once, for the process; later calls return at once.
void reg_plugin_start_up();
// Fills the registration library's slot of the built-in plug-ins.
bool register_reg_plugin();
