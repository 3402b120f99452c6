// One render of a drawing window's frame as the user-interface thread sets it
// up: frame, settings, matrix from root coordinates to the render's pixels,
// the pixel area, which nodes take part, and whether it is a quick render.
#pragma once
#include <cstdint>

#include "IntRect.h"
#include "Matrix.h"

struct RenderSettings;

struct RenderRequest {
    enum SelectionFilter { kOnlySelected = 0, kOnlyUnselected = 1, kAllNodes = 2 };

    int32_t frame = 1;
    const RenderSettings* settings = nullptr;  // not owned
    Matrix44 matrix;
    IntRect area;
    int32_t selection_filter = kAllNodes;
    bool quick = false;
    // Serial numbers of nodes left out (their operations pass their input through).
    const int* node_list = nullptr;
    int node_count = 0;
    // The single node being edited; -1 for none.
    int32_t partial_node = -1;
};
