/*
 * Makes each mipmap with the profile operation the manager gives for the entry's key, and offers
 * one such provider for every depth and flag pair at start-up.
 */
#include "ColourManagedBitmapProvider.h"

#include "ColourManager.h"
#include "PixmapMipmap.h"

QORObject* ColourManagedBitmapProvider::create_object(ProviderEntry& entry) {
    // No operation while the manager reports an error.
    return make_mipmap(entry, manager_.profile_op_for_image(key_text(entry.key())));
}

int install_bitmap_providers(ColourManager& manager) {
    int installed = 0;
    for (int bits : {8, 16}) {
        for (int flags = 0; flags < 4; ++flags) {
            const bool dim = (flags & 1) != 0, strip_white = (flags & 2) != 0;
            auto* p = new ColourManagedBitmapProvider(manager, bits, dim, strip_white);
            // An accepted provider is left to the registry; a refused one still belongs to this
            // loop and is deleted.
            if (BitmapProvider::install(bits, dim, strip_white, p)) ++installed;
            else delete p;
        }
    }
    return installed;
}
