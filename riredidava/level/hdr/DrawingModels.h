// The colour models of one drawing of a level: which model each of its model
// slots refers to, resolved from its "Models" list and colour-model map, and
// where a model's attribute is used in the loaded drawings.
#pragma once
#include "LevelPaletteContext.h"
#include "QORFileReference.h"
#include "SlotInfo.h"

class Drawing;
class DrawingList;
class PalTemplate;
class ProvidedDrawing;

// Gives the drawing a model table from its "Models" list and colour-model map
// (the map rebuilt when lost) unless it has one and force is clear.
void resolve_drawing_models(int id, const LevelPaletteContext& context, bool force);
// Lists the model on the drawing (saving the list) and gives it the lowest
// free slot; that slot, or 255 when the model was listed already, no slot is
// free or the list could not be saved.
int add_model_to_drawing(int id, const QORFileReference& model, const LevelPaletteContext& context);
void copy_drawing_models(int from, int to, const LevelPaletteContext& context);
// The drawing's colour-model map has the slot in use.
bool drawing_uses_model_slot(ProvidedDrawing& d, int slot);
// Drops what the drawing resolved of its models, so that the next resolution
// reads its "Models" list again, and saves it.
void forget_drawing_models(int id);

// Whether any loaded drawing uses the attribute in its paint (first flag) or
// its lines (second flag).
VisAttAbility attribute_usage(const PalTemplate* t, int index);
// Clears the attribute from the layers where it is used but the abilities no
// longer allow it: paint becomes Unpainted, lines Original Trace; undoable.
void clear_attribute_usage(const PalTemplate* t, int index, const VisAttAbility& abilities);

// Adds a drawing made from a scan to the level in the folder at index, named
// the folder's "Name", a blank and the suffix, and saved there; it takes the
// models of the level's first drawing (the second when it goes first), or the
// folder itself when that is a colour model's. False when it could not be added
// (the drawing is then deleted).
bool add_scanned_drawing(QORFileReference& folder, DrawingList& list, int index, Drawing* scanned,
                         const QORString& suffix, const LevelPaletteContext& context);
