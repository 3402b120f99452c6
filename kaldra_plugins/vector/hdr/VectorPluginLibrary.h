// The library object of the vector plug-in: registers the vector data type,
// its stand-in for image data, the four vector node types and the scene's
// vector services. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class VectorPluginLibrary : public ClassRegistrar {
public:
    explicit VectorPluginLibrary(bool flag = false);
    VectorPluginLibrary(const VectorPluginLibrary&) = delete;
    VectorPluginLibrary& operator=(const VectorPluginLibrary&) = delete;
    ~VectorPluginLibrary() override;

    // The registration proper, into this registrar; the flag is the node
    // descriptors' flag.
    void vector_register_node_types(bool flag);
};

// Builds the library once, for the process; later calls return at once.
void vector_plugin_start_up();
