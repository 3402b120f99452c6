// The editing rules a level's palettes follow: which attributes of a palette
// may be edited, and an attribute added to one palette of a model reaching the
// model's other loaded palettes that lack it.
#pragma once
#include "PalPalette.h"
#include "PalTemplateDelegate.h"

class LevelPalettePolicy : public PaletteListener {
public:
    // System palettes keep the registration codes; other palettes follow the
    // edit flags of their model's reference.
    bool may_edit(PalPalette* palette, int index) override;
    void attribute_added(PalPalette* palette, int index, const VisualAttribute& a) override;
};

// The process's policy, handed to palettes loaded for levels.
LevelPalettePolicy* level_palette_policy();

// What a level's colour models ask before a user edits a slot: edits follow
// the edit flags of the model's reference, and a slot the level's drawings use
// is cleared from them, after asking, before it is erased or loses an ability.
class LevelPaletteCallbacks : public PalTemplateDelegate {
public:
    bool may_edit(PalTemplate* t) override;
    bool may_delete(PalTemplate* t, int index) override;
    bool may_rename(PalTemplate* t, int index) override;
    bool may_set_ability(PalTemplate* t, int index) override;
    bool confirm_delete(PalTemplate* t, int index) override;
    bool reserved_query(PalTemplate* t, int index, int value) override;
    bool confirm_set_ability(PalTemplate* t, int index, const VisAttAbility& a) override;
    bool confirm_set_ability_erase(PalTemplate* t, int index, VisAttAbility& a) override;
};

// The process's callbacks, handed to models loaded for levels.
LevelPaletteCallbacks* level_palette_callbacks();

// The flag byte of the model's reference; 0 without one.
int template_flags(const PalTemplate* t);
// Both abilities, less those that some loaded palette of the model cannot give the slot.
VisAttAbility combined_abilities(const PalTemplate* t, int index);
