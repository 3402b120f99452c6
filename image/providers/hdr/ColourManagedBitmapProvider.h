// A bitmap provider whose images pass, after reading, through the colour
// profile operation the colour manager gives for their file, and the start-up
// step that installs one per depth and flags in place of the plain providers.
#pragma once
#include "BitmapProvider.h"

class ColourManager;

class ColourManagedBitmapProvider : public BitmapProvider {
public:
    ColourManagedBitmapProvider(ColourManager& manager, int bits_per_sample, bool dim, bool strip_white)
        : BitmapProvider(bits_per_sample, dim, strip_white), manager_(manager) {}

    QORObject* create_object(ProviderEntry& entry) override;

private:
    ColourManager& manager_;
};

// Installs the eight colour-managed providers, (8, off, off), (8, on, off),
// (8, off, on), (8, on, on), then the same for 16 bits (depth, dim, strip
// white); a combination already made keeps its provider. The number installed.
int install_bitmap_providers(ColourManager& manager);
