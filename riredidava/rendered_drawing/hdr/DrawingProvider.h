// The caches of rendered drawings: one entry per drawing, rendering flag and
// palette versions, so that a drawing shown with the same palettes frame after
// frame is rendered once. Two providers differ only in the depth of the levels
// their rendered drawings make (8 and 16 bits). Callers work inside labelled
// lock sections; the lock is recursive and serialises sections between threads.
#pragma once
#include <cstdint>
#include <vector>

#include "ObjectProvider.h"
#include "QORString.h"

class PalPalette;
class PaletteLookupTable;
class RenderedDrawing;

class DrawingProvider : public ObjectProvider {
public:
    explicit DrawingProvider(int depth_code) : depth_code_(depth_code) {}
    // A new rendered drawing for the entry, at the provider's depth. The
    // provider takes a reference to the entry the first time, so that the
    // rendering outlives its callers' uses (a frame's evaluation) and goes only
    // when the budget evicts it, its drawing is purged or it is invalidated.
    QORObject* create_object(ProviderEntry& entry) override;
    // The drawing's name and a note that palettes are part of the key.
    QORString key_text(const ObjectProviderID& key) override;
    int depth_code() const { return depth_code_; }

private:
    int depth_code_;
    // By handle: whether the provider holds its own reference to the entry.
    std::vector<bool> held_;
};

// The parts of an entry's key.
struct DrawingProviderKey {
    int drawing_id = -1;
    int flag = 0;
    std::vector<PalPalette*> palettes;
    std::vector<std::uint32_t> stamps;
};
// The key of a drawing, flag and the palettes of a table (in slot order) with
// their change stamps: 12 bytes, then per palette its address and stamp.
ObjectProviderID drawing_provider_key(int drawing_id, const PaletteLookupTable* table, int flag);
// False for bytes that are not such a key.
bool read_drawing_provider_key(const ObjectProviderID& key, DrawingProviderKey& out);
// The change manager's position of the palette's recorder; 0 without one.
std::uint32_t palette_change_stamp(const PalPalette* palette);

void drawing_provider_lock(const char* label);
// A label other than the current one is reported; the section ends anyway.
void drawing_provider_unlock(const char* label);
bool drawing_provider_locked();

// The 8-bit and the 16-bit provider; each access outside a lock section is reported.
DrawingProvider& rendered_drawing_provider();
DrawingProvider& rendered_drawing_provider_16();

// The handle of the entry for the key, with one more reference.
int find_or_add(DrawingProvider& provider, int drawing_id, const PaletteLookupTable* table, int flag);
// The entry's rendered drawing, locked: end with unlock_object, drop the
// reference with release.
RenderedDrawing* rendered_drawing(DrawingProvider& provider, int handle);
// Drops the objects of entries whose drawing is no longer loaded.
void purge_unloaded(DrawingProvider& provider);
// Entries of the drawing drop their objects now, or when their use ends.
void invalidate_drawing(DrawingProvider& provider, int drawing_id);

// Holds a lock section for a scope.
class DrawingProviderSection {
public:
    explicit DrawingProviderSection(const char* label) : label_(label) { drawing_provider_lock(label); }
    ~DrawingProviderSection() { drawing_provider_unlock(label_); }
    DrawingProviderSection(const DrawingProviderSection&) = delete;
    DrawingProviderSection& operator=(const DrawingProviderSection&) = delete;

private:
    const char* label_;
};
