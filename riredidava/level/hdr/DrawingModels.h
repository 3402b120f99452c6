// The colour models of one drawing of a level: which model each of its model
// slots refers to, resolved from its "Models" list and colour-model map.
#pragma once

class ProvidedDrawing;

// Drops what the drawing resolved of its models, so that the next resolution
// reads its "Models" list again.
void forget_drawing_models(ProvidedDrawing& d);
