// Resolves a drawing's 16-bit colour codes to visual attributes through the
// palettes current for each colour model of its level (256 slot lists by model
// number), with overrides for the registration codes and for every code; and
// the set of one table per grey layer that the renderer is given.
#pragma once
#include <memory>
#include <vector>

#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "PalPalette.h"
#include "PaletteCollections.h"
#include "PalTemplateTable.h"

class PaletteLookupTable {
public:
    PaletteLookupTable(PalTemplateTable* models, bool owns_models);
    // Same model table (not owned), same palettes, copied overrides; stamps restart.
    PaletteLookupTable(const PaletteLookupTable& other);
    // Palettes re-entered by model in the source's order (copies when copy_palettes, then owned).
    PaletteLookupTable(const PaletteLookupTable& source, bool copy_palettes);
    // The source's lists moved to the models' numbers in a new table.
    PaletteLookupTable(const PaletteLookupTable& source, PalTemplateTable* models, bool owns_models);
    PaletteLookupTable& operator=(const PaletteLookupTable&) = delete;
    ~PaletteLookupTable();
    void clear();

    void add_palette_front(int slot, PalPalette* p);
    void add_palette_back(int slot, PalPalette* p);
    void set_only_palette(int slot, PalPalette* p);
    void add_palette(PalPalette* p, bool front);
    void set_palette(PalPalette* p);

    VisualAttribute attribute_of(int code) const;
    QORColour colour_of(int code) const;
    VisualAttribute attribute_of(const PalTemplate* model, int slot) const;
    QORColour colour_of(const PalTemplate* model, int slot) const;
    // -1 without a model table; model number 255 for a model not in it.
    int code_of(const PalTemplate* model, int slot) const;
    PalPalette* primary_palette(int slot) const;
    PalPalette* palette_of(const PalTemplate* model, int slot) const;

    // Codes whose attributes changed since the marks; the caller owns the set.
    ColourIndexSet* changed_colours(unsigned mark, unsigned* new_mark, int* stamp, bool* changed) const;
    bool all_plain_colours(const ColourIndexSet& codes) const;

    void set_reg_over_under_override(const VisualAttribute* a);
    void set_reg_off_override(const VisualAttribute* a);
    void set_all_codes_override(const VisualAttribute* a);
    PalTemplateTable* models() const { return models_; }
    int change_counter() const { return counter_; }
    const PalPaletteCPtrEDList* slot_list(int slot) const { return lists_[slot & 0xff].get(); }

private:
    // The attribute a code resolves to; null for the default attribute.
    const VisualAttribute* resolve(int code, bool* reg_off_clear) const;
    int slot_of(const PalPalette* p) const;
    void stamp(int slot) { stamps_[slot & 0xff] = ++counter_; }

    std::unique_ptr<PalPaletteCPtrEDList> lists_[256];
    PalTemplateTable* models_;
    bool owns_models_;
    bool owns_palettes_ = false;
    std::unique_ptr<VisualAttribute> reg_over_under_;
    std::unique_ptr<VisualAttribute> reg_off_;
    std::unique_ptr<VisualAttribute> all_codes_;
    int counter_ = 0;
    // Slot 255's stamp is also the Reg Off override's.
    int stamps_[256] = {};
    int reg_over_under_stamp_ = 0;
};

class PaletteLookupSet {
public:
    PaletteLookupSet(int n, PaletteLookupTable* table, int position, bool owned);
    PaletteLookupSet(PaletteLookupTable* table, bool owned);
    PaletteLookupSet(const PaletteLookupSet&) = delete;
    PaletteLookupSet& operator=(const PaletteLookupSet&) = delete;
    ~PaletteLookupSet();
    int count() const { return static_cast<int>(tables_.size()); }
    PaletteLookupTable* get(int i) const;
    PaletteLookupTable* first(int* position) const;
    void set(int position, PaletteLookupTable* table, bool owned);

private:
    std::vector<PaletteLookupTable*> tables_;
    std::vector<unsigned char> owned_;
};
