// The palettes of a level: its own palette list, the lists of every colour
// model its drawings use, the system palettes and the default model, the
// table of model numbers they get, the lookup table built on it for rendering,
// and the drawings of each model.
#pragma once
#include <vector>

#include "LevelPaletteContext.h"
#include "PaletteLookupTable.h"
#include "TemplatePaletteList.h"

class DrawingList;
class ModelDrawingTable;
class QORStringList;

// The four option bytes of a level's opening: the registration flags of its
// drawings, the edit mark of its palettes, and the flags given to the file
// references of its first palette's model and arrangement map.
struct LevelPaletteOptions {
    int registration_flags = 0;
    int edit_mark = 0;
    int model_flags = 0;
    int map_flags = 0;
};


// Opens the palettes of the level in the folder. A level without a drawing
// list gets one from the paths (and its moved models and reference drawings
// repaired). The set is made when null; the lookup table is new (the caller
// owns it and, through it, the model table); the index, when asked for, is new.
void open_level_palettes(QORFileReference& level_folder, const QORStringList& drawing_paths,
                         const QORFileReferenceList* palettes, const QORFileReferenceList* system_palettes,
                         DrawingList*& list, PalTemplatePtrPaletteListPtrDict*& set, PaletteLookupTable*& lookup,
                         ModelDrawingTable** index, bool include_system, const LevelPaletteContext& context,
                         const LevelPaletteOptions& options, bool secondary);

// Adds to the set the palettes of every model the list's drawings use that the
// table does not hold, the system palettes of the first such model when the
// set has none, and the default model when the set lacks it.
void collect_model_palettes(const DrawingList& list, PalTemplatePtrPaletteListPtrDict*& set,
                            const PalTemplateTable& table, const LevelPaletteContext& context, bool secondary);

// The system palette levels render with, made once for the process.
PalPalette* level_system_palette();
// The colour models the drawings' "Models" lists name, each once, in the
// order first met.
std::vector<QORString> level_model_paths(const DrawingList& list);

// Every drawing the index holds, released (or registered again with the flags).
void release_index_drawings(const ModelDrawingTable& index);
void reregister_index_drawings(const ModelDrawingTable& index, int flags);
