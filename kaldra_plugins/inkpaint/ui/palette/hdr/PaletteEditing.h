// The palette operations of the palette column's pages and of the "&Palette"
// commands: edit, duplicate, delete and choose a palette of a key cell's
// model, delete a palette of the scene, and set the colour interpolation
// method of the selected palette columns. Edit, New and Delete of the
// key-cell page are for colour stylists only.
#pragma once
#include <vector>

#include "QORString.h"

class KaldraPaletteRepo;
class PalPalette;
class PaletteKeyCell;
class PaletteSubColumn;
class QORFileReference;
class XSheet;

// Model position m of the key cell's column, palette position p (-1: the
// default palette). Each answers false when it changed nothing.
bool edit_palette(PaletteKeyCell* key, int m, int p);
bool duplicate_palette(PaletteKeyCell* key, int m, int p);
bool delete_palette(PaletteKeyCell* key, int m, int p);
bool choose_palette(PaletteKeyCell* key, int m, int p);

// Takes the palette out of its model's list and the repository as one undo
// step of the sheet ("kalinkpaint/UndoDeletePalette"). A model's first
// palette is refused with "kalinkpaint/CantDeleteFirstPalette".
bool delete_scene_palette(KaldraPaletteRepo* repo, const QORString& model_key, PalPalette* palette,
                          QORFileReference* model, XSheet* sheet);

// false RGB/CMYK, true HSV, for every column that differs, as one step
// ("kalinkpaint/UndoMethodChange"); the number of columns changed.
int set_interpolation_method(const std::vector<PaletteSubColumn*>& columns, bool hsv);
