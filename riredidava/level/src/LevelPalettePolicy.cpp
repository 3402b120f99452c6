#include "LevelPalettePolicy.h"

#include <vector>

#include "ColourCodes.h"

bool LevelPalettePolicy::may_edit(PalPalette* palette, int index) {
    if (!palette) return false;
    PalTemplate* t = palette->inq_template();
    if (t && t == system_pal_template()) {
        const int i = index & 0xff;
        return i != SysRegOff && i != SysRegOver && i != SysRegUnder;
    }
    if (t && t->file()) return t->file()->kind() != 0;
    return true;
}

void LevelPalettePolicy::attribute_added(PalPalette* palette, int index, const VisualAttribute& a) {
    if (!palette || !palette->inq_template()) return;
    std::vector<PalPalette*> others;
    for (PaletteRegistryIter it; it.more(); it.next()) {
        PalPalette* p = it.palette();
        if (p && p != palette && p->inq_template() == palette->inq_template() && !p->has_attribute(index))
            others.push_back(p);
    }
    // Recorded, so that undoing the edit takes the copies back too. A recorded
    // add tells the palette's own listener, which may have reached the rest.
    for (PalPalette* p : others)
        if (!p->has_attribute(index)) p->add_attribute(index, a);
}

LevelPalettePolicy* level_palette_policy() {
    static LevelPalettePolicy* p = new LevelPalettePolicy;
    return p;
}
