/*
 * Decides which palette and template edits are allowed and carries accepted ones over to whatever
 * shares the template. The listener half copies a new attribute into the other loaded palettes of
 * the same template. The callback half asks the user before an attribute in use is deleted or
 * narrowed, then clears the usage that is no longer allowed. For a template with a file, a nonzero
 * kind on that file is what permits edits.
 */
#include "LevelPalettePolicy.h"

#include <vector>

#include "AlertHandler.h"
#include "ColourCodes.h"
#include "DrawingModels.h"
#include "QORMessage.h"

bool LevelPalettePolicy::may_edit(PalPalette* palette, int index) {
    if (!palette) return false;
    PalTemplate* t = palette->inq_template();
    if (t && t == system_pal_template()) {
        // Only the low byte of the index is compared, so higher bits make no difference.
        const int i = index & 0xff;
        return i != SysRegOff && i != SysRegOver && i != SysRegUnder;
    }
    if (t && t->file()) return t->file()->kind() != 0;
    return true;
}

void LevelPalettePolicy::attribute_added(PalPalette* palette, int index, const VisualAttribute& a) {
    if (!palette || !palette->inq_template()) return;
    // Palettes that already have the slot keep their own value. The list is complete before the
    // first add, so the registry is not being walked while listeners run.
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

namespace {
// The loaded palettes of a model.
std::vector<PalPalette*> palettes_of(const PalTemplate* t) {
    std::vector<PalPalette*> out;
    for (PaletteRegistryIter it; it.more(); it.next())
        if (it.palette() && it.palette()->inq_template() == t) out.push_back(it.palette());
    return out;
}

MessageText slot_name(const PalTemplate* t, int index) { return MessageText(t->inq_info(index).name()); }

// Asks; true only for the first choice.
bool agreed(const QORMessage& message, const char* yes) {
    return alert_choice3(message, QORMessage("base/Alert"), QORMessage(yes), QORMessage("base/Cancel")) == 1;
}

void refuse(const char* key, const PalTemplate* t, int index) {
    alert3(QORMessage(key, slot_name(t, index)), QORMessage("base/Alert"), QORMessage("base/OK"));
}

bool lacks(const VisAttAbility& use, const VisAttAbility& allowed) { return use.exceeds(allowed); }
}  // namespace

// A template without a file gives 0, so the callbacks below refuse to edit it, while
// LevelPalettePolicy::may_edit still lets its palettes be edited.
int template_flags(const PalTemplate* t) { return t && t->file() ? t->file()->kind() : 0; }

// What the loaded palettes of the template can all render at this slot. It starts from paint and
// ink and is narrowed by each palette that has the attribute: one with both and one with paint
// only give paint. If no palette has it, both remain.
VisAttAbility combined_abilities(const PalTemplate* t, int index) {
    VisAttAbility a(true, true);
    for (PalPalette* p : palettes_of(t))
        if (const VisualAttribute* v = p->find_attribute(index)) a.intersect(v->inq_ability());
    return a;
}

bool LevelPaletteCallbacks::may_edit(PalTemplate* t) { return template_flags(t) != 0; }
// The low byte 255 can't be deleted, whatever the higher bits are: 0x1ff is refused just like
// 0xff.
bool LevelPaletteCallbacks::may_delete(PalTemplate* t, int index) {
    return template_flags(t) != 0 && (index & 0xff) != 255;
}
bool LevelPaletteCallbacks::may_rename(PalTemplate* t, int) { return template_flags(t) != 0; }
bool LevelPaletteCallbacks::may_set_ability(PalTemplate* t, int) { return template_flags(t) != 0; }
bool LevelPaletteCallbacks::reserved_query(PalTemplate*, int, int) { return false; }

bool LevelPaletteCallbacks::confirm_delete(PalTemplate* t, int index) {
    if (!t) return false;
    const VisAttAbility use = attribute_usage(t, index);
    if ((use.paint || use.ink) && !agreed(QORMessage("dplist/AttributeInUse", slot_name(t, index)), "base/Delete"))
        return false;
    if (!may_delete(t, index)) return false;
    // Nothing has changed up to here, so a refusal leaves no trace. With no ability allowed, all
    // usage of the slot is cleared while the palettes still have the attribute; only then is it
    // removed from them.
    clear_attribute_usage(t, index, VisAttAbility(false, false));
    for (PalPalette* p : palettes_of(t)) {
        if (p->has_attribute(index)) p->remove_attribute(index);
        if (PalArrangeMap* m = p->inq_arrange_map()) m->clear_position(index);
    }
    return true;
}

// Refuses outright an ability the palettes can't render, or an empty one. It asks only when
// existing use goes beyond the new ability: with paint and ink in use and paint alone requested,
// agreeing clears the ink use.
bool LevelPaletteCallbacks::confirm_set_ability(PalTemplate* t, int index, const VisAttAbility& a) {
    if (!t) return false;
    if (a.exceeds(combined_abilities(t, index))) {
        refuse("dplist/CantRender", t, index);
        return false;
    }
    if (!a.paint && !a.ink) {
        refuse("dplist/NoAbilities", t, index);
        return false;
    }
    const VisAttAbility use = attribute_usage(t, index);
    if (lacks(use, a)) {
        const MessageText name = slot_name(t, index);
        if (!agreed(QORMessage("dplist/AbilityInUse", name, name), "base/Remove")) return false;
        clear_attribute_usage(t, index, a);
    }
    return true;
}

// Unlike confirm_set_ability, this adjusts a request the palettes can't meet instead of refusing
// it, and writes what was granted back into the caller's ability. After a refusal by the user that
// value is unchanged.
bool LevelPaletteCallbacks::confirm_set_ability_erase(PalTemplate* t, int index, VisAttAbility& a) {
    if (!t) return false;
    const VisAttAbility use = attribute_usage(t, index);
    if (lacks(use, a) && !agreed(QORMessage("dplist/EraseAttribute", slot_name(t, index)), "base/Remove"))
        return false;
    VisAttAbility granted = combined_abilities(t, index);
    granted.intersect(a);
    // An empty overlap falls back to what the palettes allow: if they allow only paint and ink was
    // requested, paint is granted.
    if (!granted.paint && !granted.ink) granted = combined_abilities(t, index);
    clear_attribute_usage(t, index, granted);
    a = granted;
    return true;
}

LevelPaletteCallbacks* level_palette_callbacks() {
    static LevelPaletteCallbacks* c = new LevelPaletteCallbacks;
    return c;
}
