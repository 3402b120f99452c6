// The library of the transform nodes: registers their thirteen node types in
// the "Position" category, through its own class registrar, once per process.
#pragma once
#include "ClassManager.h"

class AffineNodeLibrary : public ClassRegistrar {
public:
    // Constructed on the first call, never destroyed. A call made during the
    // construction (a descriptor query) answers the library as built so far.
    static AffineNodeLibrary& install();

private:
    AffineNodeLibrary();
};

// Installs the library once; later calls return at once. The first descriptor
// query of a transform-node class runs it.
void affine_nodes_start_up();
