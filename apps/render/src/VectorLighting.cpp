#include "VectorLighting.h"

#include <new>

#include "CData.h"
#include "ToBacklight.h"
#include "VectorImageConverter.h"

void register_vector_lighting_conversion() {
    // Kept for the process: the registry holds the pair.
    static const bool done = [] {
        (void)new (std::nothrow) ToBacklightPair<VectorImageConverter>(kDataVector);
        return true;
    }();
    (void)done;
}
