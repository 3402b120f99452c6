// The fill colours of node boxes in the scene-graph window: ordinary, drawn
// in the interaction pass, just added, and the flat-drawing switch.
#pragma once
#include "QORColour.h"

class SceneGraphColours {
public:
    // One per run, made on first use.
    static SceneGraphColours& instance();

    QORColour first{0.0, 0.0, 0.0};
    QORColour ordinary{0.5, 0.5, 0.5};
    QORColour highlighted{0.666666667, 0.666666667, 0.666666667};
    QORColour added{0.5, 0.0, 0.0};
    bool flat = false;
};
