// The library object of the filters plug-in: registers the twenty filter node
// types of the "Filters" menus, the lighting data type with the pairs that let
// other data feed it, and the per-pixel filters' operations for image and
// painted-drawing data. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class FiltersLibrary : public ClassRegistrar {
public:
    FiltersLibrary();
    FiltersLibrary(const FiltersLibrary&) = delete;
    FiltersLibrary& operator=(const FiltersLibrary&) = delete;
    ~FiltersLibrary() override;
};

// The registration sequence into the registrar; each class keeps the global
// registry's descriptor of its name, else the new one.
void filters_register_node_types(ClassRegistrar& registrar);

// Builds the library once, for the process; later calls return at once.
void filters_plugin_start_up();
