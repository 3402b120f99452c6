// The library object of the vector plug-in: registers the vector data type
// and the "Vector" node type. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class VectorPluginLibrary : public ClassRegistrar {
public:
    explicit VectorPluginLibrary(bool flag = false);
    VectorPluginLibrary(const VectorPluginLibrary&) = delete;
    VectorPluginLibrary& operator=(const VectorPluginLibrary&) = delete;
    ~VectorPluginLibrary() override;
};

// Builds the library once, for the process; later calls return at once.
void vector_plugin_start_up();
