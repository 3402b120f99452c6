/*
 * Hands out providers of cached mipmaps, one for each combination of bit depth, dim and
 * strip-white, made on first request and kept in a static table that is touched under the cache
 * lock. A caller acquires a file name for a handle, then locks the handle to get the PixmapMipmap.
 * The mipmap itself is built in create_object, which picks the tiled or the plain class by the
 * kind of the file.
 */
#include "BitmapProvider.h"

#include <new>
#include <string>

#include "PixmapMipmap.h"
#include "ProgramError.h"
#include "TiledPixmapMipmap.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/BitmapProvider";

// Slots 0..7: 8 and 16 bits with the four flag combinations; 8: any other depth.
BitmapProvider*& slot(int index) {
    static BitmapProvider* slots[9] = {};
    return slots[index];
}

// Depth weighs 4, dim 2 and strip-white 1: 16 bits, dimmed, without strip-white gives 4 + 2 = 6.
int slot_of(int bits, bool dim, bool strip_white) {
    if (bits != 8 && bits != 16) return 8;
    return (bits == 16 ? 4 : 0) + (dim ? 2 : 0) + (strip_white ? 1 : 0);
}

}  // namespace

BitmapProvider::BitmapProvider(int bits_per_sample, bool dim, bool strip_white)
    : bits_per_sample_(bits_per_sample), dim_(dim), strip_white_(strip_white) {}

BitmapProvider* BitmapProvider::for_variant(int bits_per_sample, bool dim, bool strip_white) {
    const int index = slot_of(bits_per_sample, dim, strip_white);
    std::lock_guard<std::recursive_mutex> hold(cache_lock());
    BitmapProvider*& p = slot(index);
    if (p == nullptr) {
        // The shared slot for other depths drops both flags, whatever the caller asked for.
        p = index == 8 ? new BitmapProvider(0, false, false)
                       : new BitmapProvider(bits_per_sample, dim, strip_white);
    }
    return p;
}

// Has to come before the first for_variant of the same combination, which fills the slot itself.
// On false the provider has not been taken.
bool BitmapProvider::install(int bits_per_sample, bool dim, bool strip_white, BitmapProvider* provider) {
    if ((bits_per_sample != 8 && bits_per_sample != 16) || provider == nullptr) return false;
    std::lock_guard<std::recursive_mutex> hold(cache_lock());
    BitmapProvider*& p = slot(slot_of(bits_per_sample, dim, strip_white));
    if (p != nullptr) {
        program_error_stream(kSource, __LINE__) << "BitmapProvider already set.\n";
        return false;
    }
    p = provider;
    return true;
}

int BitmapProvider::acquire(const QORString& file_name) {
    const std::string name = file_name.c_str();
    return ObjectProvider::acquire(ObjectProviderID(int(name.size()), name.data()));
}

PixmapMipmap* BitmapProvider::lock_mipmap(int handle) { return dynamic_cast<PixmapMipmap*>(lock_object(handle)); }

PixmapMipmap* BitmapProvider::make_mipmap(ProviderEntry& entry, PixOp* colour_conversion) {
    const QORString name = key_text(entry.key());
    const int depth = bits_per_sample_ == 16 ? 2 : bits_per_sample_ == 8 ? 1 : 0;
    // The kind -1 is non-zero as well, so such a file also goes to the tiled class.
    if (TiledPixmapMipmap::tile_store_kind(name) != 0)
        return new (std::nothrow) TiledPixmapMipmap(name, &entry, colour_conversion, depth, dim_, strip_white_);
    return new (std::nothrow) PixmapMipmap(name, &entry, colour_conversion, depth, false, dim_, strip_white_);
}

QORObject* BitmapProvider::create_object(ProviderEntry& entry) { return make_mipmap(entry, nullptr); }
