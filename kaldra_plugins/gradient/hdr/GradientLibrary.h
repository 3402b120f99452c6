// The library object of the gradient plug-in: registers the 2-way and 4-way
// gradient source nodes. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class GradientLibrary : public ClassRegistrar {
public:
    GradientLibrary();
    GradientLibrary(const GradientLibrary&) = delete;
    GradientLibrary& operator=(const GradientLibrary&) = delete;
    ~GradientLibrary() override;
};

// The two node descriptors and their abstract base, into the registrar.
void gradient_register_node_types(ClassRegistrar& registrar);

// Builds the library once, for the process; later calls return at once.
void gradient_plugin_start_up();
