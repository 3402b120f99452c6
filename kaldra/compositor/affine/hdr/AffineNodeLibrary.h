// The library of the transform nodes: registers their thirteen node types in
// the "Position" category, through its own class registrar, once per process.
#pragma once
#include "ClassManager.h"

class AffineNodeLibrary : public ClassRegistrar {
public:
    // Constructed on the first call, never destroyed.
    static AffineNodeLibrary& install();

private:
    AffineNodeLibrary();
};
