#include "DrawingModels.h"

#include "ProvidedDrawing.h"

void forget_drawing_models(ProvidedDrawing&) {}
