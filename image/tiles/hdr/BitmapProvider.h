// The cache through which image files become drawable images: a file name
// gives a handle, and locking the handle gives the file's PixmapMipmap (a
// TiledPixmapMipmap for tile stores), made on first use and kept while the
// shared cache budget allows. One instance per depth and post-read flags.
#pragma once
#include "ObjectProvider.h"
#include "QORString.h"

class PixOp;
class PixmapMipmap;

class BitmapProvider : public ObjectProvider {
public:
    // bits_per_sample: 8 or 16 converts the images to that depth, anything
    // else keeps each file's own.
    BitmapProvider(int bits_per_sample, bool dim, bool strip_white);

    // The instance for 8 or 16 bits and the two flags, made on first use; any
    // other depth gives one shared instance whatever the flags.
    static BitmapProvider* for_variant(int bits_per_sample, bool dim, bool strip_white);
    // Makes provider (kept for the run) the instance of an 8- or 16-bit
    // combination; false, with "BitmapProvider already set.\n" reported when
    // that instance exists already, and for any other depth. A refused
    // provider stays the caller's.
    static bool install(int bits_per_sample, bool dim, bool strip_white, BitmapProvider* provider);

    int acquire(const QORString& file_name);
    // The file's mipmap, made when absent, locked until unlock_object.
    PixmapMipmap* lock_mipmap(int handle);

    QORObject* create_object(ProviderEntry& entry) override;

    int bits_per_sample() const { return bits_per_sample_; }
    bool dim() const { return dim_; }
    bool strip_white() const { return strip_white_; }

protected:
    // The mipmap of a file for the entry, with the colour conversion (owned by
    // the mipmap, may be null) run after reading.
    PixmapMipmap* make_mipmap(ProviderEntry& entry, PixOp* colour_conversion);

private:
    int bits_per_sample_;
    bool dim_;
    bool strip_white_;
};
