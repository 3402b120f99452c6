#include "VectorLighting.h"

#include <new>

#include "CData.h"
#include "ToBacklight.h"
#include "VectorImageConverter.h"

// Vector data at a lighting input, rendered as at an image input.
using CDataVectorToBacklightConvertor = ToBacklightConvertor<VectorImageConverter>;

void register_vector_lighting_conversion() {
    // Kept for the process: the registry holds the pair.
    static const bool done = [] {
        (void)new (std::nothrow) ToBacklightPair<CDataVectorToBacklightConvertor>(kDataVector);
        return true;
    }();
    (void)done;
}
