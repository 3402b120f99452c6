// The library object of the colour-corrector plug-in: registers the "Col Corr"
// node type, its track class and its operations for image and painted-drawing
// data. Built once, at start-up.
#pragma once
#include "ClassManager.h"

class ColCorrectLibrary : public ClassRegistrar {
public:
    ColCorrectLibrary();
    ColCorrectLibrary(const ColCorrectLibrary&) = delete;
    ColCorrectLibrary& operator=(const ColCorrectLibrary&) = delete;
    ~ColCorrectLibrary() override;
};

// The four descriptors, in order, into the registrar; each class keeps the
// global registry's descriptor of its name, else the new one.
void colcorrect_register_node_types(ClassRegistrar& registrar);

// Builds the library once, for the process; later calls return at once.
void colcorrect_plugin_start_up();
