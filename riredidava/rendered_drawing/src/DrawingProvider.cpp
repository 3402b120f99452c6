/*
 * Caches rendered drawings under a byte key made of the drawing id, a flag and the palettes with
 * their change stamps, so that a palette edit leads to a new key and thus to a fresh rendering. A
 * lookup runs from find_or_add, which builds the key, to rendered_drawing, which locks the entry's
 * object; create_object makes that object when the cache asks for it. Two providers, one per depth
 * code, share a single labelled lock that callers are expected to take before fetching either. The
 * purge and invalidate functions instead walk the entries under the cache lock.
 */
#include "DrawingProvider.h"

#include <atomic>
#include <cstring>
#include <iostream>
#include <mutex>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "DrawingObjectProvider.h"
#include "PaletteLookupTable.h"
#include "ProvidedDrawing.h"
#include "RenderedDrawing.h"

namespace {
// Three 32-bit integers: drawing id at offset 0, flag at 4, palette count at 8. The writer and the
// reader of the key both depend on these offsets.
constexpr int kHeader = 12;
constexpr int kPerPalette = static_cast<int>(sizeof(PalPalette*)) + 4;

// One state serves both providers. The mutex guards label; locked is atomic because it is also
// read without the mutex.
struct LockState {
    std::recursive_mutex mutex;
    QORString label;
    std::atomic<bool> locked{false};
};

LockState& lock_state() {
    static LockState* state = new LockState();  // lives to the end of the process
    return *state;
}

template <class T>
void put(std::vector<char>& bytes, std::size_t at, const T& v) {
    // Copied bytewise because offsets need not suit the type's alignment: with 8-byte pointers the
    // first one sits at offset 12. The caller must have sized the buffer.
    std::memcpy(bytes.data() + at, &v, sizeof v);
}
template <class T>
T get(const char* bytes, std::size_t at) {
    T v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
}

// Visits slots in ascending order and each slot's list in link order. Key bytes follow this order,
// so the same palettes in other slots can give another key.
template <class F>
void each_palette(const PaletteLookupTable& table, F f) {
    for (int slot = 0; slot < 256; ++slot)
        if (const PalPaletteCPtrEDList* l = table.slot_list(slot))
            for (const auto* n = l->first(); n; n = l->next_of(n)) f(n->value);
}

// Only warns; the provider is returned either way. The flag tells that some thread holds the lock,
// not that the calling one does.
DrawingProvider& checked(DrawingProvider& p) {
    if (!lock_state().locked.load()) std::cerr << "Drawing Provider accessed while not locked\n";
    return p;
}
}  // namespace

// A palette without a recorder or manager gets the constant stamp 0, so edits to it do not alter
// the key. Otherwise the manager's position is cut to 32 bits.
std::uint32_t palette_change_stamp(const PalPalette* palette) {
    if (!palette || !palette->recorder()) return 0;
    ChangeManager* cm = palette->recorder()->manager();
    return cm ? static_cast<std::uint32_t>(cm->position()) : 0;
}

// A null table counts as no palettes and gives a bare 12-byte key. Palettes go in by address, so
// two equal palettes at different addresses make different keys.
ObjectProviderID drawing_provider_key(int drawing_id, const PaletteLookupTable* table, int flag) {
    std::vector<PalPalette*> palettes;
    if (table) each_palette(*table, [&](PalPalette* p) { palettes.push_back(p); });
    const int n = static_cast<int>(palettes.size());
    std::vector<char> bytes(static_cast<std::size_t>(kHeader + kPerPalette * n));
    put(bytes, 0, static_cast<std::int32_t>(drawing_id));
    put(bytes, 4, static_cast<std::int32_t>(flag));
    put(bytes, 8, static_cast<std::int32_t>(n));
    // All pointers come first, then all stamps. With two palettes and 8-byte pointers the pointers
    // lie at 12 and 20, the stamps at 28 and 32, and the key is 36 bytes long.
    for (int k = 0; k < n; ++k) {
        put(bytes, static_cast<std::size_t>(kHeader) + sizeof(PalPalette*) * static_cast<std::size_t>(k), palettes[static_cast<std::size_t>(k)]);
        put(bytes, static_cast<std::size_t>(kHeader) + sizeof(PalPalette*) * static_cast<std::size_t>(n) + 4 * static_cast<std::size_t>(k),
            palette_change_stamp(palettes[static_cast<std::size_t>(k)]));
    }
    return ObjectProviderID(static_cast<int>(bytes.size()), bytes.data());
}

// Inverse of drawing_provider_key. On failure out is left untouched; the length must match the
// stored count exactly, so a key with surplus bytes is refused too.
bool read_drawing_provider_key(const ObjectProviderID& key, DrawingProviderKey& out) {
    const char* b = key.bytes();
    if (!b || key.length() < kHeader) return false;
    const int n = get<std::int32_t>(b, 8);
    if (n < 0 || key.length() != kHeader + kPerPalette * n) return false;
    out.drawing_id = get<std::int32_t>(b, 0);
    out.flag = get<std::int32_t>(b, 4);
    out.palettes.clear();
    out.stamps.clear();
    for (int k = 0; k < n; ++k) {
        out.palettes.push_back(get<PalPalette*>(b, kHeader + sizeof(PalPalette*) * static_cast<std::size_t>(k)));
        out.stamps.push_back(get<std::uint32_t>(b, kHeader + sizeof(PalPalette*) * static_cast<std::size_t>(n) + 4 * static_cast<std::size_t>(k)));
    }
    return true;
}

QORObject* DrawingProvider::create_object(ProviderEntry& entry) {
    // The entry's handle is its position; the lock held by lock_object keeps it.
    for (int h = entry_count() - 1; h >= 0; --h) {
        if (entry_at(h) != &entry) continue;
        if (held_.size() <= static_cast<std::size_t>(h)) held_.resize(static_cast<std::size_t>(h) + 1, false);
        // held_ remembers by handle that the provider took its own reference, so creating the
        // object again for the same handle does not add a second one.
        if (!held_[static_cast<std::size_t>(h)]) {
            held_[static_cast<std::size_t>(h)] = true;
            add_ref(h);
        }
        break;
    }
    return new RenderedDrawing(entry, depth_code_);
}

// The drawing is locked just long enough to copy its name. If the key is unreadable or the drawing
// cannot be locked, the text consists of the suffix alone.
QORString DrawingProvider::key_text(const ObjectProviderID& key) {
    DrawingProviderKey k;
    std::string text;
    if (read_drawing_provider_key(key, k))
        if (ProvidedDrawing* d = lock_drawing(k.drawing_id)) {
            text = rendered_drawing_name(*d).c_str();
            unlock_drawing(k.drawing_id);
        }
    text += " + some palettes (can't tell you which ones)";
    return QORString(text.c_str());
}

void drawing_provider_lock(const char* label) {
    LockState& s = lock_state();
    s.mutex.lock();
    // Label and flag are written after the mutex is taken, so two threads cannot set them at once.
    s.label = QORString(label ? label : "");
    s.locked.store(true);
}

void drawing_provider_unlock(const char* label) {
    LockState& s = lock_state();
    // A wrong label is reported but the lock is still released, so a mismatch does not leave other
    // threads waiting.
    if (!(s.label == QORString(label ? label : ""))) std::cerr << "Mismatched lock/unlocked calls to Drawing Provider\n";
    s.label = QORString("");
    // Cleared before the mutex is released; the other way round, this could overwrite the true
    // just stored by the next holder.
    s.locked.store(false);
    s.mutex.unlock();
}

bool drawing_provider_locked() { return lock_state().locked.load(); }

DrawingProvider& rendered_drawing_provider() {
    static DrawingProvider* p = new DrawingProvider(8);
    return checked(*p);
}

DrawingProvider& rendered_drawing_provider_16() {
    static DrawingProvider* p = new DrawingProvider(16);
    return checked(*p);
}

int find_or_add(DrawingProvider& provider, int drawing_id, const PaletteLookupTable* table, int flag) {
    return provider.acquire(drawing_provider_key(drawing_id, table, flag));
}

RenderedDrawing* rendered_drawing(DrawingProvider& provider, int handle) {
    // The cast holds because create_object makes nothing but RenderedDrawing objects; a null
    // result stays null.
    return static_cast<RenderedDrawing*>(provider.lock_object(handle));
}

// Invalidates entries whose drawing can no longer be locked. Entries without an object are passed
// over, since they hold no rendering to free.
void purge_unloaded(DrawingProvider& provider) {
    std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
    for (int h = 0; h < provider.entry_count(); ++h) {
        ProviderEntry* e = provider.entry_at(h);
        if (!e || !e->object()) continue;
        DrawingProviderKey k;
        if (!read_drawing_provider_key(e->key(), k)) continue;
        ProvidedDrawing* d = lock_drawing(k.drawing_id);
        // The lock was a mere probe for the drawing's presence, so it is given back at once.
        if (d) unlock_drawing(k.drawing_id);
        else provider.invalidate(h);
    }
}

// Needs just the id in the first four bytes, so the rest of the key is not checked. Unlike
// purge_unloaded it also invalidates matching entries that have no object yet.
void invalidate_drawing(DrawingProvider& provider, int drawing_id) {
    std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
    for (int h = 0; h < provider.entry_count(); ++h) {
        ProviderEntry* e = provider.entry_at(h);
        if (!e || !e->key().bytes() || e->key().length() < 4) continue;
        std::int32_t id;
        std::memcpy(&id, e->key().bytes(), 4);
        if (id == drawing_id) provider.invalidate(h);
    }
}
