#include "DrawingModels.h"

#include "ProvidedDrawing.h"

void resolve_drawing_models(int, const LevelPaletteContext&, bool) {}
int add_model_to_drawing(int, const QORFileReference&, const LevelPaletteContext&) { return 255; }
void copy_drawing_models(int, int, const LevelPaletteContext&) {}
bool drawing_uses_model_slot(ProvidedDrawing&, int) { return false; }
void forget_drawing_models(ProvidedDrawing&) {}
VisAttAbility attribute_usage(const PalTemplate*, int) { return VisAttAbility(false, false); }
void clear_attribute_usage(const PalTemplate*, int, const VisAttAbility&) {}
