// The library object of the arithmetic plug-in: registers the seven node types
// that combine two images. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class ArithmeticLibrary : public ClassRegistrar {
public:
    ArithmeticLibrary();
    ArithmeticLibrary(const ArithmeticLibrary&) = delete;
    ArithmeticLibrary& operator=(const ArithmeticLibrary&) = delete;
    ~ArithmeticLibrary() override;
};

// The seven descriptors, in menu order, into the registrar; each class keeps
// the global registry's descriptor of its name, else the new one.
void arithmetic_register_node_types(ClassRegistrar& registrar);

// Builds the library once, for the process; later calls return at once.
void arithmetic_plugin_start_up();
