// The library object of the ripple plug-in: registers the three ripple node
// types and their abstract bases. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class RippleLibrary : public ClassRegistrar {
public:
    RippleLibrary();
    RippleLibrary(const RippleLibrary&) = delete;
    RippleLibrary& operator=(const RippleLibrary&) = delete;
    ~RippleLibrary() override;
};

// The node descriptors, then "CNodeRipple" and "CNodeWarp", into the registrar.
void ripple_register_node_types(ClassRegistrar& registrar);

// Builds the library once, for the process; later calls return at once.
void ripple_plugin_start_up();
