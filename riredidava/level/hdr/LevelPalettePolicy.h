// The editing rules a level's palettes follow: which attributes of a palette
// may be edited, and an attribute added to one palette of a model reaching the
// model's other loaded palettes that lack it.
#pragma once
#include "PalPalette.h"

class LevelPalettePolicy : public PaletteListener {
public:
    // System palettes keep the registration codes; other palettes follow the
    // edit flags of their model's reference.
    bool may_edit(PalPalette* palette, int index) override;
    void attribute_added(PalPalette* palette, int index, const VisualAttribute& a) override;
};

// The process's policy, handed to palettes loaded for levels.
LevelPalettePolicy* level_palette_policy();
